#pragma once

#include "core/errors/failures.h"
#include "core/school_register/eleve.h"

#include <QFrame>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QToolButton;

namespace korvane {

namespace ui {
class TextField;
}

// One parent being edited. The texts live here between two rebuilds of its section; the address
// and the identity-document number of a loaded parent are carried unchanged.
struct ParentFormData {
    QString id;
    QString nom;
    QString prenoms;
    QString telephone;
    QString email;
    QString profession;
    LienParente lien = LienParente::pere;
    bool estPrincipal = false;
    std::optional<QString> adresse;
    std::optional<QString> numeroPiece;

    static ParentFormData vide(bool principal);
    static ParentFormData depuis(const ParentEleve& parent);

    // Its own id when it has one, else `defaultId`; blank e-mail and profession give none.
    ParentEleve toEntity(const QString& defaultId) const;
};

// The view of one parent: header with the "Principal" and remove buttons, then the fields. It
// writes what is typed and chosen into its ParentFormData at once.
class ParentFormSection : public QFrame {
    Q_OBJECT
public:
    ParentFormSection(int index, ParentFormData* data, std::function<void()> onPrincipal,
                      std::function<void()> onRetirer, bool retirable, const FieldErrors& erreurs,
                      QWidget* parent = nullptr);

    // Runs the fields' rules; true when all pass.
    bool validate();

    ui::TextField* champ(const QString& nom) const;
    QComboBox* lien() const { return lien_; }
    QPushButton* boutonPrincipal() const { return principal_; }
    QToolButton* boutonRetirer() const { return retirer_; }
    bool principal() const { return data_->estPrincipal; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::TextField* ajouterChamp(const QString& cle, const QString& libelle, const QString& texte);

    int index_;
    ParentFormData* data_;
    QComboBox* lien_;
    QPushButton* principal_ = nullptr;
    QToolButton* retirer_ = nullptr;
    std::vector<std::pair<QString, ui::TextField*>> champs_;
};

} // namespace korvane
