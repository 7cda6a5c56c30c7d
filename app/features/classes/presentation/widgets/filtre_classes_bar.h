#pragma once

#include "core/school_register/classe.h"
#include "core/widgets/filter_bar_parts.h"
#include "features/classes/domain/entities/filtre_classes.h"
#include "framework/state/consumer_widget.h"

#include <QAbstractButton>
#include <QStringList>

#include <vector>

class QLineEdit;
class QPushButton;

namespace korvane {

// A selectable pill ("Inclure archivées"): a check mark and a green tint while selected.
class _SelectChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit _SelectChip(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The bar above the class list: a search field, the level and year chips, "Inclure archivées"
// and "Effacer" while any criterion is set. Edits filtreClassesProvider.
class FiltreClassesBar : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit FiltreClassesBar(state::ProviderScope& scope, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _searchCtrl; }
    filter_bar::ChipBox* niveauChip() const { return niveauChip_; }
    filter_bar::ChipBox* anneeChip() const { return anneeChip_; }
    _SelectChip* archiveesChip() const { return archivees_; }
    QPushButton* effacerButton() const { return effacer_; }

    // The year before the current academic year, the current one and the one after.
    static QStringList anneesProposees();
    // The levels offered, in order: every level but préscolaire.
    static std::vector<NiveauScolaire> niveauxProposes();

protected:
    void render() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ecrire(const FiltreClasses::Changes& changes);

    QLineEdit* _searchCtrl;
    filter_bar::ChipBox* niveauChip_;
    filter_bar::ChipBox* anneeChip_;
    _SelectChip* archivees_;
    QPushButton* effacer_;
    QStringList annees_;
    bool remplissage_ = false;
};

} // namespace korvane
