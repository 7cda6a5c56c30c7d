#include "features/lmd/presentation/pages/programme_lmd_page.h"

#include "core/routing/app_routes.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_formatter.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/pull_to_refresh_area.h"
#include "features/lmd/presentation/providers/lmd_providers.h"
#include "framework/async/fire_and_forget.h"
#include "framework/async/settle.h"
#include "framework/routing/router_view.h"
#include "framework/ui/busy_button.h"
#include "framework/ui/card.h"
#include "framework/ui/centered_column.h"
#include "framework/ui/clickable.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/spinner.h"
#include "framework/ui/text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QColor kVert(0x15, 0x80, 0x3D);
const QColor kAmbre(0xD9, 0x77, 0x06);
constexpr int kHitsAffiches = 8;
constexpr int kEspaceSousListe = 90;

QString ligneDetail(const InscriptionSuivi& i) {
    QString ligne = i.niveau.value_or(QString()).toUpper() + QStringLiteral(" · ") + i.anneeAcademique;
    if (i.matricule)
        ligne += QStringLiteral(" · ") + *i.matricule;
    return ligne;
}

} // namespace

OngletEtudiants::OngletEtudiants(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , programme_(std::move(programme))
    , corps_(new QStackedWidget)
    , chargement_(ui::centeredColumn({new ui::Spinner(40, 4)}))
    , texteInfo_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Muted, .size = ui::TextSize::Large},
                              "texteInfo"))
    , liste_(new PullToRefreshArea)
    , inscrire_(page_parts::boutonFlottant(QStringLiteral("Inscrire"), this)) {
    setObjectName(QStringLiteral("ongletEtudiants"));
    texteInfo_->setAlignment(Qt::AlignCenter);
    texteInfo_->setWordWrap(true);
    info_ = ui::centeredColumn({texteInfo_});
    info_->setObjectName(QStringLiteral("info"));
    chargement_->setObjectName(QStringLiteral("chargement"));
    liste_->setObjectName(QStringLiteral("liste"));
    ui::setUpVerticalScroll(liste_);
    connect(static_cast<PullToRefreshArea*>(liste_), &PullToRefreshArea::actualisationDemandee, this,
            &OngletEtudiants::actualiser);
    corps_->addWidget(chargement_);
    corps_->addWidget(info_);
    corps_->addWidget(liste_);
    auto* mise = new QVBoxLayout(this);
    mise->setContentsMargins(0, 0, 0, 0);
    mise->addWidget(corps_);

    inscrire_->setIcon(icone(QStringLiteral("person_add"), Qt::white, 20));
    inscrire_->setEnabled(!programme_.niveaux.empty());
    inscrire_->raise();
    connect(inscrire_, &QPushButton::clicked, this, [this] { ouvrirInscription(); });
    // The desktop's pull to refresh.
    ui::onRefreshKey(this, this, &OngletEtudiants::actualiser);
}

QString OngletEtudiants::etatCorps() const {
    return corps_->currentWidget()->objectName();
}

QString OngletEtudiants::texteInfo() const {
    return texteInfo_->text();
}

std::vector<QWidget*> OngletEtudiants::cartes() const {
    std::vector<QWidget*> out;
    if (liste_->widget())
        for (auto* c : liste_->widget()->findChildren<ui::Card*>())
            out.push_back(c);
    return out;
}

void OngletEtudiants::actualiser() {
    scope().invalidate(inscriptionsProgrammeProvider(programme_.id));
}

InscriptionDialog* OngletEtudiants::ouvrirInscription() {
    if (programme_.niveaux.empty())
        return nullptr;
    auto* dialogue = new InscriptionDialog(scope(), programme_, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->open();
    return dialogue;
}

void OngletEtudiants::render() {
    const auto valeur = watch(inscriptionsProgrammeProvider(programme_.id));
    const auto* liste = valeur.valueOrNull();
    if (valeur.hasError()) {
        texteInfo_->setText(LmdSuiviService::messageApi(valeur.error()));
        corps_->setCurrentWidget(info_);
        return;
    }
    if (!liste) {
        corps_->setCurrentWidget(chargement_);
        return;
    }
    if (liste->empty()) {
        texteInfo_->setText(QStringLiteral("Aucun étudiant inscrit.\nTouchez « Inscrire » pour en ajouter."));
        corps_->setCurrentWidget(info_);
        return;
    }
    auto* contenu = new QWidget;
    QVBoxLayout* colonne = page_parts::colonneCentree(contenu, 4);
    for (const InscriptionSuivi& inscription : *liste)
        colonne->addWidget(carte(inscription));
    colonne->addSpacing(kEspaceSousListe);
    colonne->addStretch(1);
    page_parts::remplacerContenu(liste_, contenu);
    corps_->setCurrentWidget(liste_);
}

QWidget* OngletEtudiants::carte(const InscriptionSuivi& inscription) {
    auto* carte = new ui::Card;
    auto* ligne = new QHBoxLayout(carte);
    ligne->setContentsMargins(16, 10, 16, 10);
    auto* gauche = new QVBoxLayout;
    gauche->setSpacing(2);
    gauche->addWidget(ui::makeText(ui::Text::Body, inscription.etudiantNom, {.strong = true}, "nom"));
    gauche->addWidget(ui::makeText(ui::Text::Caption, ligneDetail(inscription), {.tone = ui::Tone::Muted}, "detail"));
    ligne->addLayout(gauche, 1);
    if (inscription.moyenneAnnuelle) {
        auto* droite = new QVBoxLayout;
        droite->setSpacing(0);
        auto* moyenne = ui::makeText(ui::Text::Body, DecimalFormatter::twoDecimals(*inscription.moyenneAnnuelle),
                                     {.strong = true, .color = inscription.anneeValidee ? kVert : kAmbre}, "moyenne");
        auto* credits = ui::makeText(ui::Text::Caption, QString::number(inscription.ectsObtenus) + QStringLiteral(" crédits"),
                                     {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}, "credits");
        moyenne->setAlignment(Qt::AlignRight);
        credits->setAlignment(Qt::AlignRight);
        droite->addWidget(moyenne);
        droite->addWidget(credits);
        ligne->addLayout(droite);
    } else {
        auto* chevron = new QLabel;
        chevron->setObjectName(QStringLiteral("chevron"));
        chevron->setPixmap(pixmapIcone(QStringLiteral("chevron_right"), AppTheme::light().colors().outline, 20));
        ligne->addWidget(chevron);
    }
    ui::setClickAction(carte, [this, inscription] {
        emit inscriptionOuverte(inscription);
        if (auto* r = routing::RouterView::routerOf(this))
            r->push(AppRoutes::lmdInscriptionNotes(inscription.id) + QStringLiteral("?programme=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(programme_.id)));
    });
    return carte;
}

void OngletEtudiants::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(inscrire_, this);
}

QStringList InscriptionDialog::anneesProposees(const QString& anneeCourante) {
    const int y = anneeCourante.left(4).toInt();
    QStringList annees;
    for (int debut = y - 2; debut <= y + 1; ++debut)
        annees << QString::number(debut) + QLatin1Char('-') + QString::number(debut + 1);
    return annees;
}

InscriptionDialog::InscriptionDialog(state::ProviderScope& scope, ProgrammeDetail programme, QWidget* parent)
    : QDialog(parent)
    , scope_(scope)
    , programme_(std::move(programme))
    , erreur_(ui::makeText(ui::Text::Body, {}, {.tone = ui::Tone::Error}, "erreur"))
    , recherchePanneau_(new QWidget)
    , recherche_(new QLineEdit)
    , resultats_(new QListWidget)
    , choix_(new QWidget)
    , nomChoisi_(ui::makeText(ui::Text::Body, {}, {.strong = true}, "nomChoisi"))
    , matriculeChoisi_(ui::makeText(ui::Text::Caption, {}, {.tone = ui::Tone::Muted}, "matriculeChoisi"))
    , retirer_(new QToolButton)
    , niveaux_(new QComboBox)
    , annees_(new QComboBox)
    , annuler_(new QPushButton(QStringLiteral("Annuler")))
    , inscrire_(new ui::BusyButton(QStringLiteral("Inscrire"))) {
    setWindowTitle(QStringLiteral("Inscrire un étudiant"));
    setObjectName(QStringLiteral("inscriptionDialog"));
    const AppColorScheme couleurs = AppTheme::light().colors();

    erreur_->setWordWrap(true);
    erreur_->setHidden(true);

    auto* panneau = new QVBoxLayout(recherchePanneau_);
    panneau->setContentsMargins(0, 0, 0, 0);
    panneau->addWidget(ui::makeText(ui::Text::Caption, QStringLiteral("Nom ou matricule de l'étudiant")));
    recherche_->setObjectName(QStringLiteral("recherche"));
    recherche_->addAction(icone(QStringLiteral("search"), couleurs.outline, 18), QLineEdit::LeadingPosition);
    panneau->addWidget(recherche_);
    panneau->addWidget(ui::makeText(ui::Text::Caption,
                                    QStringLiteral("L'étudiant doit d'abord être enregistré (Inscriptions)."),
                                    {.tone = ui::Tone::Muted, .size = ui::TextSize::Small}));
    resultats_->setObjectName(QStringLiteral("resultats"));
    resultats_->setHidden(true);
    panneau->addWidget(resultats_);

    auto* ligneChoix = new QHBoxLayout(choix_);
    ligneChoix->setContentsMargins(0, 0, 0, 0);
    auto* personne = new QLabel;
    personne->setPixmap(pixmapIcone(QStringLiteral("person"), couleurs.primary, 24));
    ligneChoix->addWidget(personne);
    auto* noms = new QVBoxLayout;
    noms->addWidget(nomChoisi_);
    noms->addWidget(matriculeChoisi_);
    ligneChoix->addLayout(noms, 1);
    retirer_->setIcon(icone(QStringLiteral("close"), couleurs.outline, 18));
    retirer_->setToolTip(QStringLiteral("Retirer"));
    ligneChoix->addWidget(retirer_);
    choix_->setObjectName(QStringLiteral("choixEtudiant"));
    choix_->setHidden(true);

    for (const NiveauMaquette& n : programme_.niveaux)
        niveaux_->addItem(n.libelle(), n.id);
    niveaux_->setObjectName(QStringLiteral("niveau"));
    const QString courante = DateUtils::anneeAcademiqueCourante();
    for (const QString& a : anneesProposees(courante))
        annees_->addItem(a, a);
    annees_->setCurrentIndex(2);
    annees_->setObjectName(QStringLiteral("annee"));

    auto* formulaire = new QFormLayout;
    formulaire->addRow(QStringLiteral("Niveau"), niveaux_);
    formulaire->addRow(QStringLiteral("Année académique"), annees_);

    auto* contenu = new QWidget;
    contenu->setFixedWidth(420);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(erreur_);
    colonne->addSpacing(8);
    colonne->addWidget(recherchePanneau_);
    colonne->addWidget(choix_);
    colonne->addSpacing(8);
    colonne->addLayout(formulaire);
    colonne->addStretch(1);
    auto* defilement = new QScrollArea;
    ui::setUpVerticalScroll(defilement);
    defilement->setWidget(contenu);
    defilement->setWidgetResizable(true);
    defilement->setMinimumWidth(440);

    auto* boutons = new QDialogButtonBox;
    annuler_->setProperty("variant", QStringLiteral("text"));
    boutons->addButton(annuler_, QDialogButtonBox::RejectRole);
    boutons->addButton(inscrire_, QDialogButtonBox::ActionRole);
    auto* mise = new QVBoxLayout(this);
    mise->addWidget(defilement, 1);
    mise->addWidget(boutons);

    connect(recherche_, &QLineEdit::textChanged, this, &InscriptionDialog::rechercher);
    connect(resultats_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choisir(resultats_->row(item)); });
    connect(retirer_, &QToolButton::clicked, this, &InscriptionDialog::retirerChoix);
    connect(annuler_, &QPushButton::clicked, this, &QDialog::reject);
    connect(inscrire_, &QPushButton::clicked, this, &InscriptionDialog::inscrire);
}

void InscriptionDialog::setErreur(const QString& texte) {
    erreur_->setText(texte);
    erreur_->setHidden(texte.isEmpty());
}

void InscriptionDialog::rechercher(const QString& texte) {
    const QString t = texte.trimmed();
    if (t.size() < 2)
        return;
    async::fireAndForget(chercher(QPointer<InscriptionDialog>(this), scope_.read(lmdSuiviProvider), t,
                                  ++derniereEnvoyee_),
                         QStringLiteral("Recherche d'étudiants"));
}

QCoro::Task<> InscriptionDialog::chercher(QPointer<InscriptionDialog> moi, std::shared_ptr<LmdSuiviService> service,
                                          QString texte, quint64 numero) {
    auto appel = async::settle(service->rechercherEtudiants(texte));
    auto fin = co_await std::move(appel);
    if (!moi)
        co_return;
    if (fin.error) {
        moi->setErreur(LmdSuiviService::messageApi(fin.error));
        co_return;
    }
    if (numero <= moi->derniereAppliquee_)
        co_return;
    moi->derniereAppliquee_ = numero;
    moi->hits_ = std::move(*fin.value);
    moi->afficherResultats();
}

void InscriptionDialog::afficherResultats() {
    resultats_->clear();
    const int n = std::min<int>(kHitsAffiches, static_cast<int>(hits_.size()));
    for (int i = 0; i < n; ++i) {
        const EtudiantChoix& e = hits_[static_cast<std::size_t>(i)];
        auto* item = new QListWidgetItem(e.matricule ? e.nomComplet + QLatin1Char('\n') + *e.matricule : e.nomComplet);
        resultats_->addItem(item);
    }
    resultats_->setHidden(n == 0);
}

void InscriptionDialog::choisir(int index) {
    if (index < 0 || index >= resultats_->count())
        return;
    choisi_ = hits_[static_cast<std::size_t>(index)];
    nomChoisi_->setText(choisi_->nomComplet);
    matriculeChoisi_->setText(choisi_->matricule.value_or(QString()));
    matriculeChoisi_->setHidden(!choisi_->matricule);
    recherchePanneau_->setHidden(true);
    choix_->setHidden(false);
}

void InscriptionDialog::retirerChoix() {
    choisi_.reset();
    choix_->setHidden(true);
    recherchePanneau_->setHidden(false);
}

void InscriptionDialog::inscrire() {
    if (!choisi_) {
        setErreur(QStringLiteral("Choisissez l'étudiant."));
        return;
    }
    setErreur({});
    inscrire_->setBusy(true);
    annuler_->setEnabled(false);
    async::fireAndForget(envoyer(QPointer<InscriptionDialog>(this), &scope_, scope_.read(lmdSuiviProvider),
                                 programme_.id, choisi_->id, niveaux_->currentData().toString(),
                                 annees_->currentData().toString()),
                         QStringLiteral("Inscription LMD"));
}

QCoro::Task<> InscriptionDialog::envoyer(QPointer<InscriptionDialog> moi, state::ProviderScope* scope,
                                         std::shared_ptr<LmdSuiviService> service, QString programmeId,
                                         QString etudiantId, QString niveauId, QString annee) {
    auto appel = async::settle(service->inscrire(programmeId, etudiantId, niveauId, annee));
    auto fin = co_await std::move(appel);
    // Once the dialog is gone the caller gets no answer and reloads nothing.
    if (!moi)
        co_return;
    if (fin.error) {
        moi->setErreur(LmdSuiviService::messageApi(fin.error));
        moi->inscrire_->setBusy(false);
        moi->annuler_->setEnabled(true);
        co_return;
    }
    scope->invalidate(inscriptionsProgrammeProvider(programmeId));
    scope->invalidate(programmesListeProvider);
    moi->accept();
}

} // namespace korvane
