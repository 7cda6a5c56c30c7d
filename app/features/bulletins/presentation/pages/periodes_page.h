#pragma once

#include "features/bulletins/domain/entities/periode_evaluation.h"
#include "features/bulletins/presentation/pages/management_list_page.h"

#include <optional>

namespace korvane {

class PeriodeDialog;

// The evaluation periods of the current year, each with its code, dates and state, and the
// dialog that creates or edits one.
class PeriodesPage : public ManagementListPage {
    Q_OBJECT
public:
    explicit PeriodesPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    PeriodeDialog* dialogue() const;

    // Opens the dialog for `periode`, or for a new one; nothing happens for a user without an
    // establishment.
    void ouvrirFormulaire(std::optional<PeriodeEvaluation> periode);

protected:
    void render() override;
    void refresh() override;
    void create() override;
};

} // namespace korvane
