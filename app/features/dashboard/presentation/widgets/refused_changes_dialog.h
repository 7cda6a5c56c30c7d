#pragma once

#include "core/sync/refusal_descriptions.h"

#include <QDialog>

#include <vector>

class QPushButton;

namespace korvane {

// The account's changes the service refused, each naming its record and giving the service's
// words: opened from the sync button. Window-modal; "Fermer" closes it.
class RefusedChangesDialog : public QDialog {
    Q_OBJECT
public:
    explicit RefusedChangesDialog(std::vector<RefusalShown> refusals, QWidget* parent = nullptr);

    const std::vector<RefusalShown>& refusals() const { return refusals_; }
    QPushButton* boutonFermer() const { return fermer_; }

private:
    std::vector<RefusalShown> refusals_;
    QPushButton* fermer_;
};

} // namespace korvane
