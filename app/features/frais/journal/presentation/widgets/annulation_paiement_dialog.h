#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace korvane {

// Asks for the motive of a cancellation. "Annuler le paiement" confirms only with a motive long
// enough for the use case, else shows why under the field and keeps the text; "Retour", Escape or
// closing the window confirm nothing.
class AnnulationPaiementDialog : public QDialog {
    Q_OBJECT
public:
    explicit AnnulationPaiementDialog(const QString& numeroRecu, QWidget* parent = nullptr);

    QPlainTextEdit* champMotif() const { return motif_; }
    QPushButton* boutonRetour() const { return retour_; }
    QPushButton* boutonConfirmer() const { return confirmer_; }
    // The text under the field; empty while there is nothing to say.
    QString erreurMotif() const;
    QString texte() const;
    // The trimmed motive once confirmed; nothing otherwise.
    std::optional<QString> motifConfirme() const { return confirme_; }

    void done(int result) override;

private:
    void confirmer();

    QLabel* texte_;
    QPlainTextEdit* motif_;
    QLabel* erreur_;
    QPushButton* retour_;
    QPushButton* confirmer_;
    std::optional<QString> confirme_;
};

// Opens the dialog over `parent`'s window without blocking; `onDone` gets the trimmed motive, or
// nothing when not confirmed. The dialog deletes itself.
AnnulationPaiementDialog* demanderAnnulation(QWidget* parent, const QString& numeroRecu,
                                             std::function<void(std::optional<QString>)> onDone);

} // namespace korvane
