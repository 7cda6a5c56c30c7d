/*
 * Lays out the header and footer that documents repeat on their pages. The header resolves the
 * establishment once, then takes the name, subtitle and contacts from that one result. The footer
 * depends only on the page context it receives, so page 2 of 5 prints "Page 2 / 5".
 */
#include "core/pdf/pdf_header.h"

#include "core/pdf/en_tete_etablissement.h"
#include "core/pdf/pdf_couleurs.h"
#include "core/pdf/pdf_text_style.h"
#include "framework/pdf/box.h"
#include "framework/pdf/flex.h"
#include "framework/pdf/text.h"

namespace korvane {

namespace {

using pdf_couleurs::style;

} // namespace

pdf::ElementPtr buildPdfHeader(const QString& nomEtablissement, const QString& sousTitre,
                               const QString& titre) {
    using namespace pdf;
    const EnTeteEtablissement enTete = EnTeteEtablissement::pour(nomEtablissement);

    // The resolved name can be empty, when the current header has none or no header is set; the
    // caller's text is then printed as it came.
    Elements gauche{
        text(QStringLiteral("RÉPUBLIQUE DU NIGER"), style(11, pdf_couleurs::encre(), true)),
        vspace(2),
        text(QStringLiteral("Duvoduvav oz e'Rizazerur"), style(9, pdf_couleurs::gris())),
        vspace(2),
        text(enTete.nom.isEmpty() ? nomEtablissement : enTete.nom,
             style(10, pdf_couleurs::gris(), false, true)),
    };
    // Contacts are turned off here because they get a line of their own below both columns;
    // leaving them on would print them twice.
    for (ElementPtr& ligne : lignesEnTete(enTete, {.contacts = false}))
        gauche.push_back(std::move(ligne));

    ElementPtr droite = column(
        {
            text(titre, style(14, pdf_couleurs::vert(), true), {.align = TextAlign::Right}),
            vspace(2),
            text(sousTitre, style(10, pdf_couleurs::gris()), {.align = TextAlign::Right}),
        },
        {.cross = CrossAlign::End});

    Elements entete{
        row({column(std::move(gauche)), droite},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Start, .spacing = 12}),
    };
    // The gap is added together with the contact line, so a header without contacts leaves no
    // extra space.
    if (const auto contacts = enTete.ligneContacts()) {
        entete.push_back(vspace(4));
        entete.push_back(text(*contacts, style(7, pdf_couleurs::gris())));
    }
    entete.push_back(vspace(8));
    entete.push_back(hrule(2, pdf_couleurs::vert()));
    entete.push_back(vspace(2));
    entete.push_back(hrule(0.5, pdf_couleurs::dore()));
    // The bars are given no width of their own, so stretching is what carries them across the
    // page.
    return column(std::move(entete), {.cross = CrossAlign::Stretch});
}

pdf::ElementPtr buildPdfFooter(const pdf::PageContext& page) {
    using namespace pdf;
    const TextStyle petit = style(8, pdf_couleurs::gris());
    return column(
        {
            hrule(0.5, pdf_couleurs::grisClair()),
            vspace(6),
            row({text(QStringLiteral("KORVANE — Système Éducatif Intégré"), petit),
                 text(QStringLiteral("Page %1 / %2").arg(page.pageNumber).arg(page.pageCount), petit)},
                {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}),
        },
        {.cross = CrossAlign::Stretch});
}

} // namespace korvane
