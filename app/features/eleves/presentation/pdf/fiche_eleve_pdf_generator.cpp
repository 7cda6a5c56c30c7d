/*
 * Builds the A4 identity sheet of one student as a document and, on request, its layout.
 * document() fills a single multi-page body from top to bottom: framed summary, civil status,
 * schooling, parents, observations when there are some, signatures and the generation date.
 * generer() runs the layout on that result. The private methods each return one element and keep
 * no state, so the order of the sheet is the order in which document() pushes into the body.
 */
#include "features/eleves/presentation/pdf/fiche_eleve_pdf_generator.h"

#include "core/pdf/documents_eleves_communs.h"
#include "core/pdf/pdf_header.h"
#include "core/utils/date_utils.h"
#include "framework/async/clock.h"

namespace korvane {

namespace {

using namespace documents_eleves;

const QColor kDore = pdf_couleurs::dore();

// Small rounded tag used on a parent's name line. The text is white whatever the fill, so fond has
// to be dark enough to read it on.
pdf::ElementPtr etiquette(const QString& texte, QColor fond, bool gras) {
    pdf::BoxStyle s;
    s.fill = fond;
    s.radius = 2;
    s.padding = pdf::EdgeInsets::symmetric(5, 1.5);
    return pdf::container(pdf::text(texte, style(8, Qt::white, gras)), s);
}

// The section's body elements follow the title directly in the page body, so long tables break.
void sectionFicheEleve(pdf::Elements& corps, pdf::ElementPtr titre) {
    // The gap is wider above (18) than below (6), which ties the title to the content the caller
    // pushes next.
    corps.push_back(pdf::vspace(18));
    corps.push_back(std::move(titre));
    corps.push_back(pdf::vspace(6));
}

} // namespace

pdf::LaidOutDocument FicheElevePdfGenerator::generer(const std::optional<Classe>& classe, const Eleve& eleve,
                                                     const QString& nomEtablissement) const {
    return document(classe, eleve, nomEtablissement).layout();
}

pdf::Document FicheElevePdfGenerator::document(const std::optional<Classe>& classe, const Eleve& eleve,
                                               const QString& nomEtablissement) const {
    using namespace pdf;
    // Read once and used only for the closing line. The academic year in the header comes from
    // DateUtils, not from the class or the student.
    const QDateTime aujourdHui = async::clock().nowLocal();

    Document doc;
    doc.info.title = QStringLiteral("Fiche élève — ") + eleve.matricule;
    doc.info.author = QStringLiteral("KORVANE");
    doc.info.subject = QStringLiteral("Fiche d'identité élève");

    MultiPage pages;
    pages.format = PageFormat::a4();
    pages.margins = {32, 28, 32, 28};
    pages.crossAlign = CrossAlign::Stretch;
    const QString sousTitre = QStringLiteral("Année académique ") + DateUtils::anneeAcademiqueCourante();
    // The builder is stored in the returned document and runs at layout, when the arguments of
    // this call may be gone, so both strings are captured by value.
    pages.header = [nomEtablissement, sousTitre](const PageContext&) {
        return buildPdfHeader(nomEtablissement, sousTitre, QStringLiteral("FICHE ÉLÈVE"));
    };
    pages.footer = buildPdfFooter;

    // An alias into pages: everything has to be pushed before pages is moved into doc at the end.
    Elements& corps = pages.body;
    corps.push_back(vspace(16));
    corps.push_back(cadre(row({_ChampInline(QStringLiteral("Matricule"), eleve.matricule),
                               _ChampInline(QStringLiteral("Statut"), eleve.statut.libelle()),
                               _ChampInline(QStringLiteral("Date d'inscription"),
                                            DateUtils::formatDate(eleve.dateInscription))},
                              {.main = MainAlign::SpaceBetween}),
                          fondClair()));

    sectionFicheEleve(corps, _SectionTitle(QStringLiteral("État civil")));
    corps.push_back(_Champs({
        {QStringLiteral("Nom"), eleve.nom.toUpper()},
        {QStringLiteral("Prénoms"), eleve.prenoms},
        {QStringLiteral("Sexe"), eleve.sexe.libelle()},
        {QStringLiteral("Date de naissance"), DateUtils::formatLongDate(eleve.dateNaissance)},
        {QStringLiteral("Lieu de naissance"), eleve.lieuNaissance},
        {QStringLiteral("Âge"), QString::number(eleve.age()) + QStringLiteral(" ans")},
        {QStringLiteral("Nationalité"), eleve.nationalite},
    }));

    sectionFicheEleve(corps, _SectionTitle(QStringLiteral("Scolarité")));
    std::vector<std::pair<QString, QString>> scolarite;
    // Without a class, the section keeps a single "Classe" row with a placeholder. Niveau and
    // Filière need a class, and Filière is also left out when the class has none.
    if (classe) {
        scolarite.emplace_back(QStringLiteral("Classe"), classe->libelleAffichage());
        scolarite.emplace_back(QStringLiteral("Niveau"), classe->niveau.libelle());
        if (classe->filiere)
            scolarite.emplace_back(QStringLiteral("Filière"), classe->filiere->libelle());
    } else {
        scolarite.emplace_back(QStringLiteral("Classe"), QStringLiteral("— Non assigné —"));
    }
    corps.push_back(_Champs(scolarite));

    sectionFicheEleve(corps, _SectionTitle(QStringLiteral("Parents / tuteurs")));
    if (eleve.parents.empty()) {
        corps.push_back(text(QStringLiteral("Aucun parent renseigné."), style(10, pdf_couleurs::gris(), false, true)));
    } else {
        // Parents keep the order of the student's list; the main one is marked in its block, not
        // moved to the front. The gap of 8 also follows the last block, so the next section title
        // starts 8 + 18 = 26 below it.
        for (const ParentEleve& parent : eleve.parents) {
            corps.push_back(_ParentBlock(parent));
            corps.push_back(vspace(8));
        }
    }

    // Trimming serves the test only: observations made of blanks drop the whole section, title
    // included, while real ones are printed with their own spacing.
    if (eleve.observations && !eleve.observations->trimmed().isEmpty()) {
        sectionFicheEleve(corps, _SectionTitle(QStringLiteral("Observations")));
        corps.push_back(cadre(text(*eleve.observations, style(10)), std::nullopt));
    }

    corps.push_back(vspace(36));
    corps.push_back(row({_SignatureBox(QStringLiteral("Le parent / tuteur")),
                         _SignatureBox(QStringLiteral("Le Chef d'établissement"))},
                        {.main = MainAlign::SpaceBetween}));
    corps.push_back(vspace(12));
    corps.push_back(text(QStringLiteral("Document généré le ") + DateUtils::formatDate(aujourdHui) +
                             QStringLiteral(" par KORVANE"),
                         style(8, pdf_couleurs::gris(), false, true), {.align = TextAlign::Center}));

    doc.addMultiPage(std::move(pages));
    return doc;
}

pdf::ElementPtr FicheElevePdfGenerator::_SectionTitle(const QString& titre) {
    using namespace pdf;
    // Callers pass the title in normal case and it is capitalised here, "État civil" giving "ÉTAT
    // CIVIL". The stretched column lets the rule below run across the full width.
    TextStyle s = style(11, pdf_couleurs::vert(), true);
    s.letterSpacing = 0.6;
    return column({text(titre.toUpper(), s), vspace(3), hrule(1.2, pdf_couleurs::vert())},
                  {.cross = CrossAlign::Stretch});
}

// Label and value are two runs of one rich text, so they flow together as "Matricule : X" with
// only the value in bold.
pdf::ElementPtr FicheElevePdfGenerator::_ChampInline(const QString& label, const QString& valeur) {
    return pdf::richText({{label + QStringLiteral(" : "), style(10, pdf_couleurs::gris())},
                          {valeur, style(10, pdf_couleurs::encre(), true)}});
}

// One row per pair, in the order given. The columns share the width 1.4 to 2.6, that is 35 % for
// the labels and 65 % for the values. An empty value still gets its row, so the label stays
// visible on the sheet.
pdf::ElementPtr FicheElevePdfGenerator::_Champs(const std::vector<std::pair<QString, QString>>& lignes) {
    using namespace pdf;
    TableSpec spec;
    spec.columns = {TableColumn::flexible(1.4), TableColumn::flexible(2.6)};
    spec.cellPadding = EdgeInsets::symmetric(0, 3);
    for (const auto& [label, valeur] : lignes)
        spec.rows.push_back({{textCell(label + QStringLiteral(" :"), style(10, pdf_couleurs::gris())),
                              textCell(valeur, style(10, pdf_couleurs::encre(), true))}});
    return table(std::move(spec));
}

pdf::ElementPtr FicheElevePdfGenerator::_ParentBlock(const ParentEleve& parent) {
    using namespace pdf;
    // With an empty civilité the joined text would start with a space; trimming removes it.
    const QString nom = (parent.civilite() + QLatin1Char(' ') + parent.nomComplet()).trimmed();
    Elements ligneNom{text(nom, style(11, pdf_couleurs::encre(), true)), hspace(8),
                      etiquette(parent.lien.libelle(), pdf_couleurs::vert(), false)};
    if (parent.estPrincipal) {
        ligneNom.push_back(hspace(6));
        ligneNom.push_back(etiquette(QStringLiteral("PRINCIPAL"), kDore, true));
    }

    // The phone label is printed even when the number is empty, whereas e-mail and profession are
    // added to the same line only when filled in. The runs of spaces inside the literals are what
    // separates the three.
    QString contact = QStringLiteral("Tél. : ") + parent.telephone;
    if (parent.email && !parent.email->isEmpty())
        contact += QStringLiteral("     Email : ") + *parent.email;
    if (parent.profession && !parent.profession->isEmpty())
        contact += QStringLiteral("     Profession : ") + *parent.profession;

    Elements lignes{row(std::move(ligneNom), {.cross = CrossAlign::Center}), vspace(4),
                    text(contact, style(9))};
    if (parent.adresse && !parent.adresse->isEmpty()) {
        lignes.push_back(vspace(2));
        lignes.push_back(text(QStringLiteral("Adresse : ") + *parent.adresse, style(9, pdf_couleurs::gris())));
    }
    // The main parent's frame gets the pale fill and the others plain white, which repeats the
    // "PRINCIPAL" tag at block level.
    return cadre(column(std::move(lignes), {.cross = CrossAlign::Stretch}),
                 parent.estPrincipal ? std::optional<QColor>(fondClair()) : std::optional<QColor>(Qt::white),
                 EdgeInsets::all(10));
}

pdf::ElementPtr FicheElevePdfGenerator::_SignatureBox(const QString& titre) {
    return signatureBox(titre, true);
}

} // namespace korvane
