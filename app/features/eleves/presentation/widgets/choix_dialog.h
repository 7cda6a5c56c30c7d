#pragma once

#include <QDialog>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <vector>

class QPushButton;

namespace korvane {

// A simple dialog: a title and one option a line; choosing one closes it with that option.
// Window-modal, deleted on closing; `onChoice` gets the option's position and is not run when
// the dialog is dismissed.
class ChoixDialog : public QDialog {
    Q_OBJECT
public:
    struct Option {
        QString texte;
        QPixmap icone = {};
    };

    static ChoixDialog* ouvrir(QWidget* parent, const QString& titre, const std::vector<Option>& options,
                               std::function<void(int)> onChoice);

    QString titre() const { return titre_; }
    const std::vector<QPushButton*>& options() const { return boutons_; }

private:
    ChoixDialog(QWidget* parent, const QString& titre, const std::vector<Option>& options);

    QString titre_;
    std::vector<QPushButton*> boutons_;
};

} // namespace korvane
