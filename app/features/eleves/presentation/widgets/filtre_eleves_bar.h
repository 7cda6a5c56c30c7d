#pragma once

#include "features/classes/domain/entities/classe.h"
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

// A pill around one criterion's dropdown; its border and fill tell whether the criterion is set.
class _FilterChipBox : public QWidget {
    Q_OBJECT
public:
    _FilterChipBox(const QString& icon, QComboBox* dropdown, QWidget* parent = nullptr);
    void setSet(bool set);
    bool isSet() const { return set_; }
    QComboBox* dropdown() const { return dropdown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QLabel* iconLabel_;
    QComboBox* dropdown_;
    bool set_ = false;
};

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
    _FilterChipBox* classeChip() const { return classeChip_; }
    _FilterChipBox* statutChip() const { return statutChip_; }
    _FilterChipBox* sexeChip() const { return sexeChip_; }
    QPushButton* effacerButton() const { return effacer_; }

protected:
    void render() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ecrire(const FiltreEleves::Changes& changes);

    QLineEdit* _searchCtrl;
    _LoadingChip* loadingChip_;
    _FilterChipBox* classeChip_;
    _FilterChipBox* statutChip_;
    _FilterChipBox* sexeChip_;
    QPushButton* effacer_;
    std::vector<QString> classeIds_;
    bool remplissage_ = false;
};

} // namespace korvane
