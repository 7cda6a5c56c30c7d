#pragma once

#include "features/etablissements/domain/entities/etablissement.h"
#include "framework/ui/card.h"

#include <QStringList>

class QPushButton;

namespace korvane {

// One establishment: name, code, location and, when there are any, its sub-title and web
// site; "Modifier" at its end.
class EtablissementCard : public ui::Card {
    Q_OBJECT
public:
    explicit EtablissementCard(const Etablissement& etablissement, QWidget* parent = nullptr);

    const Etablissement& etablissement() const { return etablissement_; }
    // The text lines shown, top to bottom.
    QStringList lignes() const;
    QPushButton* boutonModifier() const { return modifier_; }

    // The fourth line: the non-empty sub-title and web site joined by " · ", or nothing.
    static std::optional<QString> ligneComplementaire(const Etablissement& etablissement);

signals:
    void modifierDemande(const Etablissement& etablissement);

private:
    Etablissement etablissement_;
    QPushButton* modifier_;
};

} // namespace korvane
