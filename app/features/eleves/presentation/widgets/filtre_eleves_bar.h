#pragma once

#include "core/school_register/classe.h"
#include "core/widgets/filter_bar_parts.h"
#include "features/eleves/domain/entities/filtre_eleves.h"
#include "framework/state/consumer_widget.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

// A chip with a small spinner, while the classes are not there.
class _LoadingChip : public QWidget {
    Q_OBJECT
public:
    explicit _LoadingChip(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};

// The bar above the student list: a search field and the class, status and sex chips, plus
// "Effacer" while any criterion is set. Edits filtreElevesProvider.
class FiltreElevesBar : public state::ConsumerWidget {
    Q_OBJECT
public:
    explicit FiltreElevesBar(state::ProviderScope& scope, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return _searchCtrl; }
    // The class chip: the loading chip, or the box around the class dropdown.
    _LoadingChip* loadingChip() const { return loadingChip_; }
    filter_bar::ChipBox* classeChip() const { return classeChip_; }
    filter_bar::ChipBox* statutChip() const { return statutChip_; }
    filter_bar::ChipBox* sexeChip() const { return sexeChip_; }
    QPushButton* effacerButton() const { return effacer_; }

protected:
    void render() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ecrire(const FiltreEleves::Changes& changes);

    QLineEdit* _searchCtrl;
    _LoadingChip* loadingChip_;
    filter_bar::ChipBox* classeChip_;
    filter_bar::ChipBox* statutChip_;
    filter_bar::ChipBox* sexeChip_;
    QPushButton* effacer_;
    std::vector<QString> classeIds_;
    bool remplissage_ = false;
};

} // namespace korvane
