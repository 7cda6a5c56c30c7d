#pragma once

#include "core/errors/failures.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvane {

namespace page_parts {
class MessageView;
}

// A centred error: a red icon, the message and "Réessayer". The list and detail pages show it in
// place of their body. A failure that keeps the data from the account (page_parts::estRefus) shows
// as every refused page does: the refusal's icon and sentence in amber, and nothing to retry.
class BlocErreur : public QWidget {
    Q_OBJECT
public:
    explicit BlocErreur(QWidget* parent = nullptr);
    // Shows the error `message` with "Réessayer".
    void setMessage(const QString& message);
    // Shows the refusal (page_parts::MessageView::afficherRefus) instead of the error.
    void afficherRefus(const Failure& refus);
    // The text shown: the error's, or the refusal's.
    QString message() const;
    bool montreUnRefus() const;
    QPushButton* reessayer() const { return reessayer_; }
    page_parts::MessageView* refus() const { return refus_; }

private:
    QWidget* erreur_;
    QLabel* message_;
    QPushButton* reessayer_;
    page_parts::MessageView* refus_;
};

} // namespace korvane
