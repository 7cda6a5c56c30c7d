#include "features/examens/presentation/pages/examens_page.h"

namespace korvane {

ExamensPage::ExamensPage(state::ProviderScope&, QWidget* parent)
    : PlaceholderPage(QStringLiteral("Examens"), parent) {}

} // namespace korvane
