#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;

namespace korvane {

// One row of a settings card: an icon, a title and a line under it. A row with an action
// reacts to presses (and shows a chevron when asked); one without is inert.
class LigneParametre : public QWidget {
    Q_OBJECT
public:
    LigneParametre(const QString& icone, const QString& titre, const QString& sousTitre,
                   QWidget* parent = nullptr);

    QString titre() const;
    QString sousTitre() const;
    bool aChevron() const { return chevron_ != nullptr; }
    bool estActive() const;

    void setAction(std::function<void()> action, bool chevron);
    // Title and icon in this colour (the sign-out row).
    void setCouleur(const QColor& couleur);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString icone_;
    QLabel* pictogramme_;
    QLabel* titre_;
    QLabel* sousTitre_;
    QLabel* chevron_ = nullptr;
    bool survol_ = false;
};

} // namespace korvane
