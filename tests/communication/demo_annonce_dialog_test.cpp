// The announcement dialog of the whole client, with its theme, against the demonstration
// service: a channel chip turned on shows it (filled, with a check mark) and the announcement
// carries that channel.

#include "core/routing/app_routes.h"
#include "demo-service/demo_school.h"
#include "demo/demo_app_fixture.h"
#include "features/communication/presentation/pages/communication_hub_page.h"
#include "features/communication/presentation/widgets/communication_dialogs.h"

#include <QImage>

#include <algorithm>

using namespace korvane;
using namespace korvane::test;

namespace {

class DemoAnnonceDialog : public DemoAppFixture {
protected:
    // Inside the pill, past the text: its fill.
    static QColor fond(QWidget* puce) {
        const QImage image = puce->grab().toImage();
        return image.pixelColor(image.width() - 6, image.height() / 2);
    }
};

} // namespace

TEST_F(DemoAnnonceDialog, AnAnnouncementWithSmsTurnedOnShowsTheChipOnAndSendsSms) {
    demarrer(QStringLiteral("directeur@korvane.test"));
    app()->router()->go(AppRoutes::communication);
    CommunicationHubPage* hub = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        hub = qobject_cast<CommunicationHubPage*>(app()->routerView()->currentPage());
        return hub != nullptr;
    }));
    auto* nouvelle = hub->annonces()->findChild<QPushButton*>(QStringLiteral("nouvelle_annonce"));
    ASSERT_TRUE(nouvelle);
    nouvelle->click();
    auto* d = hub->findChild<AnnonceFormDialog*>();
    ASSERT_TRUE(d);
    ASSERT_TRUE(spinUntil([&] { return d->etablissementId().has_value(); }, 15000));
    d->champTitre()->edit()->setText(QStringLiteral("Réunion des parents"));
    d->champContenu()->edit()->setText(QStringLiteral("Samedi à 9 h, salle polyvalente."));

    QPushButton* appli = d->puceCanal("app");
    QPushButton* sms = d->puceCanal("sms");
    const QColor eteinte = fond(sms);
    EXPECT_TRUE(sms->icon().isNull());
    QTest::mouseClick(sms, Qt::LeftButton);
    ASSERT_TRUE(sms->isChecked());
    // On: the theme's green fill and the check mark, as "app", on from the start.
    EXPECT_NE(fond(sms), eteinte);
    EXPECT_EQ(fond(sms), QColor(0x00, 0x6B, 0x3C));
    EXPECT_FALSE(sms->icon().isNull());
    EXPECT_EQ(fond(appli), QColor(0x00, 0x6B, 0x3C));
    EXPECT_FALSE(appli->icon().isNull());
    EXPECT_EQ(fond(d->puceCanal("email")), eteinte);
    EXPECT_EQ(fond(d->puceRole("parent")), eteinte);

    d->boutonConfirmer()->click();
    const auto& annonces = service.school().annonces();
    const auto envoyee = [&] {
        return std::find_if(annonces.begin(), annonces.end(),
                            [](const demo::DemoAnnonce& a) { return a.titre == "Réunion des parents"; });
    };
    ASSERT_TRUE(spinUntil([&] { return envoyee() != annonces.end(); }, 15000));
    EXPECT_EQ(envoyee()->canaux, (QStringList{"app", "sms"}));
    EXPECT_EQ(envoyee()->statut, "brouillon");
}
