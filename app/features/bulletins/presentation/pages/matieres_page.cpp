#include "features/bulletins/presentation/pages/matieres_page.h"

#include "core/auth/session_providers.h"
#include "core/routing/app_routes.h"
#include "core/theme/palette.h"
#include "core/widgets/icone.h"
#include "core/widgets/page_navigation.h"
#include "core/widgets/page_parts.h"
#include "features/bulletins/presentation/providers/bulletins_providers.h"
#include "features/bulletins/presentation/widgets/bulletins_widgets.h"
#include "features/bulletins/presentation/widgets/matiere_dialog.h"
#include "framework/ui/app_bar.h"
#include "framework/ui/card.h"
#include "framework/ui/page_layout.h"
#include "framework/ui/snack_bar.h"
#include "framework/ui/text.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace korvane {

namespace {

using namespace std::chrono_literals;

const QColor vertActif(0x15, 0x80, 0x3D);
const QColor grisInactif(0x9C, 0xA3, 0xAF);

// A round dot of one colour.
QLabel* point(const QColor& couleur) {
    auto* p = ui::makeText(ui::Text::Caption, QStringLiteral("●"), {.color = couleur});
    return p;
}

QWidget* tuileMatiere(const Matiere& m, std::function<void()> modifier) {
    auto* carte = new ui::Card;
    // The theme finds cards by their object name: tiles are told apart by a property.
    carte->setProperty("tuile", true);
    carte->setProperty("matiereId", m.id);
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(14, 10, 10, 10);
    rangee->setSpacing(12);
    rangee->addWidget(new CarreCode(m.code, palette::green, 44));
    auto* textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(ui::makeText(ui::Text::Body, m.libelle, {.strong = true}, "titre"));
    auto* etat = new QHBoxLayout;
    etat->setSpacing(6);
    const QColor couleur = m.actif ? vertActif : grisInactif;
    etat->addWidget(point(couleur));
    etat->addWidget(ui::makeText(ui::Text::Caption,
                                 m.actif ? QStringLiteral("Active") : QStringLiteral("Désactivée"),
                                 {.color = couleur}, "etat"));
    etat->addStretch(1);
    textes->addLayout(etat);
    rangee->addLayout(textes, 1);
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

MatieresPage::MatieresPage(state::ProviderScope& scope, QWidget* parent)
    : ConsumerWidget(scope, parent)
    , appBar_(new ui::AppBar(QStringLiteral("Matières"), this))
    , actualiser_(appBarButton(QStringLiteral("refresh"), QStringLiteral("Actualiser"), "boutonActualiser"))
    , creerVide_(new QPushButton(QStringLiteral("Créer une matière"))) {
    setObjectName(QStringLiteral("matieresPage"));
    auto* retour = appBarButton(QStringLiteral("arrow_back"), QStringLiteral("Retour"), "boutonRetour");
    appBar_->setLeading(retour);
    appBar_->addAction(actualiser_);
    connect(retour, &QToolButton::clicked, this, [this] { goBackOr(this, AppRoutes::bulletins); });
    connect(actualiser_, &QToolButton::clicked, this,
            [this] { this->scope().invalidate(matieresListeProvider); });
    ui::onRefreshKey(this, actualiser_, &QToolButton::click);

    creerVide_->setObjectName(QStringLiteral("boutonCreerVide"));
    creerVide_->setIcon(icone(QStringLiteral("add"), palette::white, 18));
    connect(creerVide_, &QPushButton::clicked, this, [this] { ouvrirFormulaire(std::nullopt); });
    corps_ = std::make_unique<CorpsListe>(corpsListe(
        QStringLiteral("notes"), QStringLiteral("Aucune matière"),
        QStringLiteral("Créez les matières enseignées dans votre établissement\n(Mathématiques, Français, "
                       "Histoire-Géo…)."),
        creerVide_, this));

    ui::layOutUnderAppBar(this, appBar_, corps_->pile);
    ajouter_ = page_parts::boutonFlottant(QStringLiteral("Nouvelle matière"), this);
    connect(ajouter_, &QPushButton::clicked, this, [this] { ouvrirFormulaire(std::nullopt); });
}

MatieresPage::~MatieresPage() = default;

QString MatieresPage::etatCorps() const {
    return corps_->pile->currentWidget()->objectName();
}

QString MatieresPage::texteErreur() const {
    return corps_->texteErreur->text();
}

QList<QWidget*> MatieresPage::tuiles() const {
    return tuilesAffichees(*corps_);
}

MatiereDialog* MatieresPage::dialogue() const {
    return findChild<MatiereDialog*>();
}

void MatieresPage::render() {
    afficherListe(*corps_, watch(matieresListeProvider),
                  [this](const Matiere& m) { return tuileMatiere(m, [this, m] { ouvrirFormulaire(m); }); });
}

void MatieresPage::resizeEvent(QResizeEvent* event) {
    ConsumerWidget::resizeEvent(event);
    page_parts::placerBoutonFlottant(ajouter_, this);
}

void MatieresPage::ouvrirFormulaire(std::optional<Matiere> matiere) {
    const std::optional<User> utilisateur = scope().read(currentUserProvider);
    const QString etablissement = utilisateur ? utilisateur->etablissementId.value_or(QString()) : QString();
    if (etablissement.isEmpty()) {
        ui::showSnackBar(this, QStringLiteral("Établissement introuvable."), ui::SnackBarKind::Error, 4s);
        return;
    }
    auto* dialogue = new MatiereDialog(scope(), std::move(matiere), etablissement, this);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<MatieresPage> moi(this);
    connect(dialogue, &QDialog::finished, this, [moi](int resultat) {
        if (moi && resultat == QDialog::Accepted)
            moi->scope().invalidate(matieresListeProvider);
    });
    dialogue->open();
}

} // namespace korvane
