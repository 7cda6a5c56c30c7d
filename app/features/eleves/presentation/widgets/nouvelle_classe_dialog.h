#pragma once

#include <QDate>
#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

#include <functional>
#include <optional>

class QComboBox;
class QPushButton;

namespace korvane {

class ClasseRepository;
namespace state {
class ProviderScope;
}
namespace ui {
class TextField;
}

// A class name and a level, created for the current academic year in the user's establishment.
// Accepted with the new class's id; any other closing gives none, and a creation under way then
// still completes.
class NouvelleClasseDialog : public QDialog {
    Q_OBJECT
public:
    NouvelleClasseDialog(state::ProviderScope& scope, QWidget* parent = nullptr);

    // "2025-2026" from September 2025 to August 2026.
    static QString anneeAcademique(const QDate& aujourdHui);
    static constexpr int kNomMax = 50;

    // Opens the dialog window-modal; `onFerme` gets the created class's id or nothing.
    static NouvelleClasseDialog* ouvrir(state::ProviderScope& scope, QWidget* parent,
                                        std::function<void(std::optional<QString>)> onFerme);

    ui::TextField* nom() const { return nom_; }
    QComboBox* niveau() const { return niveau_; }
    QPushButton* boutonCreer() const { return creer_; }
    QPushButton* boutonAnnuler() const { return annuler_; }
    QString niveauChoisi() const;
    std::optional<QString> classeCreee() const { return classeCreee_; }

private:
    void creer();
    static QCoro::Task<> envoyer(std::shared_ptr<ClasseRepository> repository, QString annee,
                                 QString etablissementId, QString niveau, QString nom,
                                 QPointer<NouvelleClasseDialog> self);
    void setCreation(bool enCours);

    state::ProviderScope& scope_;
    ui::TextField* nom_;
    QComboBox* niveau_;
    QPushButton* annuler_;
    QPushButton* creer_;
    bool enCours_ = false;
    std::optional<QString> classeCreee_;
};

} // namespace korvane
