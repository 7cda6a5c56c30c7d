/*
 * Builds one flat button for each option and carries the choice in the dialog's result code, as
 * the position plus one, so that 0 keeps its usual meaning of a rejected dialog. ouvrir() shows
 * the dialog without blocking its caller and turns the code back into a position for the callback.
 */
#include "features/eleves/presentation/widgets/choix_dialog.h"

#include "framework/ui/text.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

ChoixDialog::ChoixDialog(QWidget* parent, const QString& titre, const std::vector<Option>& options)
    : QDialog(parent)
    , titre_(titre) {
    setWindowTitle(titre);
    setObjectName(QStringLiteral("choixDialog"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(24, 20, 24, 16);
    colonne->setSpacing(4);
    auto* entete = ui::makeText(ui::Text::Section, titre);
    entete->setWordWrap(true);
    colonne->addWidget(entete);
    colonne->addSpacing(8);
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto* bouton = new QPushButton(options[i].texte);
        bouton->setProperty("variant", QStringLiteral("text"));
        bouton->setFlat(true);
        if (!options[i].icone.isNull()) {
            bouton->setIcon(QIcon(options[i].icone));
            bouton->setIconSize(QSize(20, 20));
        }
        // i is captured by value, so each button keeps its own position: the first option ends the
        // dialog with 1, the third with 3.
        connect(bouton, &QPushButton::clicked, this, [this, i] { done(int(i) + 1); });
        boutons_.push_back(bouton);
        colonne->addWidget(bouton);
    }
    setMinimumWidth(320);
}

ChoixDialog* ChoixDialog::ouvrir(QWidget* parent, const QString& titre, const std::vector<Option>& options,
                                 std::function<void(int)> onChoice) {
    auto* dialogue = new ChoixDialog(parent, titre, options);
    // The pointer handed back is valid only until the dialog closes.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setWindowModality(Qt::WindowModal);
    // The connection owns onChoice, which therefore outlives this call; a result of 3 runs it with
    // 2.
    connect(dialogue, &QDialog::finished, dialogue, [onChoice = std::move(onChoice)](int resultat) {
        if (resultat > 0 && onChoice)
            onChoice(resultat - 1);
    });
    dialogue->open();
    return dialogue;
}

} // namespace korvane
