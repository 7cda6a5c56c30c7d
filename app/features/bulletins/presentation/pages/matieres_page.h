#pragma once

#include "features/bulletins/domain/entities/matiere.h"
#include "features/bulletins/presentation/pages/management_list_page.h"

#include <optional>

namespace korvane {

class MatiereDialog;

// The establishment's subjects, each with its code, label and state, and the dialog that creates
// or edits one.
class MatieresPage : public ManagementListPage {
    Q_OBJECT
public:
    explicit MatieresPage(state::ProviderScope& scope, QWidget* parent = nullptr);

    MatiereDialog* dialogue() const;

    // Opens the dialog for `matiere`, or for a new subject; the signed-in user needs an
    // establishment.
    void ouvrirFormulaire(std::optional<Matiere> matiere);

protected:
    void render() override;
    void refresh() override;
    void create() override;
};

} // namespace korvane
