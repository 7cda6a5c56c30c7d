#pragma once

#include "framework/state/consumer_widget.h"

#include <QStringList>

#include <functional>

class QComboBox;

namespace korvane {

// The academic-year drop-down of the fees pages: the year shown and the web service's years,
// once each, latest first. It keeps no choice of its own: the page holds the year and sets it back.
class SelecteurAnnee : public state::ConsumerWidget {
    Q_OBJECT
public:
    using SurChoix = std::function<void(const QString& annee)>;

    SelecteurAnnee(state::ProviderScope& scope, QString annee, SurChoix surChoix, QWidget* parent = nullptr);

    QString annee() const { return annee_; }
    void setAnnee(const QString& annee);

    // The texts offered, in order.
    QStringList choix() const;
    QComboBox* liste() const { return liste_; }

    // `annee` and the service's labels, without duplicates, in descending text order.
    static QStringList annees(const QString& annee, const QStringList& libellesService);

protected:
    void render() override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    void remplir(const QStringList& textes);

    QString annee_;
    SurChoix surChoix_;
    QStringList libellesService_;
    QComboBox* liste_;
};

} // namespace korvane
