#include "features/bulletins/presentation/pages/periodes_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "features/bulletins/presentation/widgets/periode_dialog.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor vertOuverte(0x15, 0x80, 0x3D);
const QColor grisCloturee(0x4B, 0x55, 0x63);

QColor couleurStatut(StatutPeriode statut) {
    switch (statut) {
    case StatutPeriode::verrouillee:
        return palette::amber;
    case StatutPeriode::cloturee:
        return grisCloturee;
    case StatutPeriode::ouverte:
        break;
    }
    return vertOuverte;
}

QString dateCourte(const json::PreciseDateTime& d) {
    return d.isValid() ? d.when.date().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

QWidget* tuilePeriode(const PeriodeEvaluation& p, std::function<void()> modifier) {
    const QColor couleur = couleurStatut(p.statut);
    auto* carte = new ui::Card;
    // The theme finds cards by their object name: tiles are told apart by a property.
    carte->setProperty("tuile", true);
    carte->setProperty("periodeId", p.id);
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(14, 10, 10, 10);
    rangee->setSpacing(12);
    auto* carre = new CarreCode(p.codeAffichage().section(QLatin1Char(' '), 0, 0), couleur, 44);
    carre->setObjectName(QStringLiteral("code"));
    rangee->addWidget(carre);
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(ui::makeText(ui::Text::Body, p.libelle, {.strong = true}, "titre"));
    textes->addWidget(ui::makeText(ui::Text::Caption,
                                   QStringLiteral("Du ") + dateCourte(p.dateDebut) + QStringLiteral(" au ") +
                                       dateCourte(p.dateFin),
                                   {.tone = ui::Tone::Muted}, "dates"));
    rangee->addLayout(textes, 1);
    auto* puce = new Puce(p.statut.libelle(), couleur);
    puce->setObjectName(QStringLiteral("statut"));
    rangee->addWidget(puce, 0, Qt::AlignVCenter);
    auto* crayon = new QToolButton;
    crayon->setObjectName(QStringLiteral("boutonModifier"));
    crayon->setIcon(icone(QStringLiteral("edit"), palette::green, 20));
    crayon->setToolTip(QStringLiteral("Modifier"));
    crayon->setAutoRaise(true);
    QObject::connect(crayon, &QToolButton::clicked, carte, std::move(modifier));
    rangee->addWidget(crayon);
    return carte;
}

} // namespace

PeriodesPage::PeriodesPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Trimestres"), this))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , creerVide_(new QPushButton(QStringLiteral("Créer un trimestre"))) {
    setObjectName(QStringLiteral("periodesPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    appBar_->addAction(actualiser_);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::bulletins); });
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(periodesListeProvider); });
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);

    creerVide_->setObjectName(QStringLiteral("boutonCreerVide"));
    creerVide_->setIcon(icone(QStringLiteral("add"), palette::white, 18));
    connect(creerVide_, &QPushButton::clicked, this, [this] { ouvrirFormulaire(std::nullopt); });
    corps_ = std::make_unique<CorpsListe>(corpsListe(
        QStringLiteral("calendar"), QStringLiteral("Aucune période"),
        QStringLiteral("Créez les 3 trimestres de l'année académique\npour pouvoir saisir des notes."),
        creerVide_, this));

    ui::layOutUnderAppBar(this, appBar_, corps_->pile);
    ajouter_ = page_parts::boutonFlottant(QStringLiteral("Nouvelle période"), this);
    connect(ajouter_, &QPushButton::clicked, this, [this] { ouvrirFormulaire(std::nullopt); });
}

PeriodesPage::~PeriodesPage() = default;

QString PeriodesPage::etatCorps() const {
    return corps_->pile->currentWidget()->objectName();
}

QString PeriodesPage::texteErreur() const {
    return corps_->texteErreur->text();
}

QList<QWidget*> PeriodesPage::tuiles() const {
    return tuilesAffichees(*corps_);
}

PeriodeDialog* PeriodesPage::dialogue() const {
    return findChild<PeriodeDialog*>();
}

void PeriodesPage::render() {
    appBar_->setTitle(QStringLiteral("Trimestres · ") + watch(anneeAcademiqueBulletinsProvider));
    afficherListe(*corps_, watch(periodesListeProvider), [this](const PeriodeEvaluation& p) {
        return tuilePeriode(p, [this, p] { ouvrirFormulaire(p); });
    });
}

void PeriodesPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(ajouter_, this);
}

void PeriodesPage::ouvrirFormulaire(std::optional<PeriodeEvaluation> periode) {
    const std::optional<User> utilisateur = scope().read(currentUserProvider);
    const QString etablissement = utilisateur ? utilisateur->etablissementId.value_or(QString()) : QString();
    if (etablissement.isEmpty())
        return;
    auto* dialogue = new PeriodeDialog(scope(), std::move(periode), etablissement,
                                       scope().read(anneeAcademiqueBulletinsProvider), this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<PeriodesPage> moi(this);
    connect(dialogue, &QDialog::finished, this, [moi](int resultat) {
        if (moi && resultat == QDialog::Accepted)
            moi->scope().invalidate(periodesListeProvider);
    });
    dialogue->open();
}

} // namespace korvane
