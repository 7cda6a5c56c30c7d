/*
 * Fills a combo box with academic years and reports the user's pick through a callback. render()
 * copies the labels of the watched provider into libellesService_, annees() merges them with the
 * current year, and remplir() brings the combo box in line. A pick does not touch annee_: that
 * takes a call to setAnnee(), which refills from the labels last read.
 */
#include "features/frais/statistiques/presentation/widgets/selecteur_annee.h"

#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "features/annees_academiques/data/annees_academiques_data.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace korvane {

QStringList SelecteurAnnee::annees(const QString& annee, const QStringList& libellesService) {
    QStringList textes = libellesService;
    textes << annee;
    // std::unique drops only neighbouring repeats, so the sort must come first. With "2023-2024"
    // shown and the service giving "2023-2024" and "2024-2025", the result is "2024-2025",
    // "2023-2024".
    std::sort(textes.begin(), textes.end(), std::greater<>());
    textes.erase(std::unique(textes.begin(), textes.end()), textes.end());
    return textes;
}

SelecteurAnnee::SelecteurAnnee(state::ProviderScope& scope, QString annee, SurChoix surChoix, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , annee_(std::move(annee))
    , surChoix_(std::move(surChoix))
    , liste_(new QComboBox(this)) {
    setObjectName(QStringLiteral("selecteurAnnee"));
    auto* libelle =
        ui::makeText(ui::Text::Caption, QStringLiteral("Année académique"), {.tone = ui::Tone::Muted}, this);
    liste_->setObjectName(QStringLiteral("listeAnnees"));
    liste_->setAccessibleName(QStringLiteral("Année académique"));
    liste_->setCursor(Qt::PointingHandCursor);
    liste_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    liste_->setMinimumHeight(40);
    libelle->setBuddy(liste_);
    // The wheel scrolls the page under the pointer; it turns the years only once the list has the focus.
    liste_->setFocusPolicy(Qt::StrongFocus);
    liste_->installEventFilter(this);
    // activated comes from user action only, so remplir() can set the index without calling
    // surChoix_.
    connect(liste_, &QComboBox::activated, this, [this](int index) {
        const QString choisi = liste_->itemText(index);
        if (!choisi.isEmpty() && surChoix_)
            surChoix_(choisi);
    });
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    colonne->addWidget(libelle);
    colonne->addWidget(liste_);
    remplir(annees(annee_, {}));
}

bool SelecteurAnnee::eventFilter(QObject* objet, QEvent* evenement) {
    if (objet == liste_ && evenement->type() == QEvent::Wheel && !liste_->hasFocus()) {
        // Returning true keeps the wheel from the list, and the ignored event then goes on to the
        // parent widget, which can scroll.
        evenement->ignore();
        return true;
    }
    return ConsumerWidget::eventFilter(objet, evenement);
}

void SelecteurAnnee::setAnnee(const QString& annee) {
    if (annee == annee_)
        return;
    // annee_ must change before remplir(), which selects the entry equal to it.
    annee_ = annee;
    remplir(annees(annee_, libellesService_));
}

QStringList SelecteurAnnee::choix() const {
    QStringList textes;
    for (int i = 0; i < liste_->count(); ++i)
        textes << liste_->itemText(i);
    return textes;
}

void SelecteurAnnee::render() {
    // While the years load, or after a failure, the year shown is offered alone.
    libellesService_.clear();
    const auto valeur = watch(anneesAcademiquesListeProvider);
    if (valeur.isData() && valeur.value().isSuccess())
        for (const AnneeAcademique& a : valeur.value().value())
            libellesService_ << a.libelle;
    remplir(annees(annee_, libellesService_));
}

void SelecteurAnnee::remplir(const QStringList& textes) {
    const QSignalBlocker bloque(liste_);
    // An unchanged list keeps its entries, and only the selection is set again.
    if (choix() != textes) {
        liste_->clear();
        const QIcon icone = korvane::icone(QStringLiteral("calendar"), palette::green, 18);
        for (const QString& t : textes)
            liste_->addItem(icone, t);
    }
    // annees() put annee_ among the texts, so the index is found.
    liste_->setCurrentIndex(int(textes.indexOf(annee_)));
}

} // namespace korvane
