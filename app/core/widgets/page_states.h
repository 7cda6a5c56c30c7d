#pragma once

#include "core/widgets/bloc_erreur.h"
#include "core/widgets/page_parts.h"

#include <QStackedWidget>
#include <QString>

namespace korvane {

// Stacks a page's four states in `body` under the names its tests look for: "chargement",
// "erreur", "vide" and "liste".
inline void stackStates(QStackedWidget* body, QWidget* loading, QWidget* error, QWidget* empty,
                        QWidget* list) {
    loading->setObjectName(QStringLiteral("chargement"));
    error->setObjectName(QStringLiteral("erreur"));
    empty->setObjectName(QStringLiteral("vide"));
    list->setObjectName(QStringLiteral("liste"));
    for (QWidget* w : {loading, error, empty, list})
        body->addWidget(w);
}

// For a page whose body is a stack of states fed by one provider's value (an AsyncValue of a
// Result): puts the body on `loading` while the value loads; on an error or a failed result hands
// `showError` the message (an error's after `errorPrefix`), puts the body on `error` and returns
// null; otherwise returns the loaded data.
template <class Value, class ShowError>
auto shownData(const Value& value, QStackedWidget* body, QWidget* loading, QWidget* error,
               const QString& errorPrefix, ShowError showError) -> decltype(&value.value().value()) {
    if (value.hasError()) {
        showError(errorPrefix + value.errorMessage());
        body->setCurrentWidget(error);
        return nullptr;
    }
    if (!value.isData()) {
        body->setCurrentWidget(loading);
        return nullptr;
    }
    if (value.value().isFailure()) {
        showError(value.value().failure()->message());
        body->setCurrentWidget(error);
        return nullptr;
    }
    return &value.value().value();
}

// The same over the shared error block: a failed result that keeps the data from the account
// (page_parts::estRefus) is shown as a refusal, without "Réessayer", after `showError` had its
// message as for any failure.
template <class Value, class ShowError>
auto shownData(const Value& value, QStackedWidget* body, QWidget* loading, BlocErreur* error,
               const QString& errorPrefix, ShowError showError) -> decltype(&value.value().value()) {
    const auto* data = shownData(value, body, loading, static_cast<QWidget*>(error), errorPrefix, showError);
    if (!data && !value.hasError() && value.isData() && value.value().isFailure() &&
        page_parts::estRefus(value.value().failure()))
        error->afficherRefus(*value.value().failure());
    return data;
}

} // namespace korvane
