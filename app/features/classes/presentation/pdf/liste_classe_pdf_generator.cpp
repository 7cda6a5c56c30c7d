/*
 * Lays out printable pupil lists on landscape A4 pages, either for one class or for a whole school
 * with one section per class. Both entry points start from the same page setup, add a band of
 * summary figures and then use the same pupil table. The school-wide list first groups the pupils
 * by class and sorts the classes, then writes a coloured bar and a table for each group. Nothing
 * is kept between calls; the date comes from the process clock.
 */
#include "features/classes/presentation/pdf/liste_classe_pdf_generator.h"

#include "core/pdf/documents_eleves_communs.h"
#include "core/pdf/pdf_header.h"
#include "core/utils/date_utils.h"
#include "framework/async/clock.h"
#include "framework/pdf/keep_with_next.h"

#include <algorithm>
#include <map>

namespace korvane {

namespace {

using namespace documents_eleves;

// Gives pages with an empty body, which the caller fills. buildPdfHeader() takes the subtitle
// before the title, the reverse of the order here, so the two are easy to swap by mistake.
pdf::MultiPage pagesPaysage(const QString& nomEtablissement, const QString& titre, const QString& sousTitre) {
    pdf::MultiPage pages;
    pages.format = pdf::PageFormat::a4().landscape();
    pages.margins = {32, 28, 32, 28};
    pages.crossAlign = pdf::CrossAlign::Stretch;
    pages.header = [nomEtablissement, titre, sousTitre](const pdf::PageContext&) {
        return buildPdfHeader(nomEtablissement, sousTitre, titre);
    };
    pages.footer = buildPdfFooter;
    return pages;
}

int compter(const std::vector<Eleve>& eleves, Sexe sexe) {
    return int(std::count_if(eleves.begin(), eleves.end(), [sexe](const Eleve& e) { return e.sexe == sexe; }));
}

} // namespace

// Takes the first parent marked as principal; the first parent in the list serves only when none
// is marked. A pupil without parents gives an empty string, which _tableEleves() replaces with the
// caller's mark.
QString ListeClassePdfGenerator::_telParentPrincipal(const Eleve& eleve) {
    for (const ParentEleve& parent : eleve.parents)
        if (parent.estPrincipal)
            return parent.telephone;
    if (!eleve.parents.empty())
        return eleve.parents.front().telephone;
    return {};
}

pdf::LaidOutDocument ListeClassePdfGenerator::generer(const Classe& classe, const std::vector<Eleve>& eleves,
                                                      const QString& nomEtablissement) const {
    using namespace pdf;
    // Read once for both the summary band and the signature box, so the two dates agree.
    const QString aujourdHui = DateUtils::formatDate(async::clock().nowLocal());

    Document doc;
    doc.info.title = QStringLiteral("Liste classe — ") + classe.nom;
    doc.info.author = QStringLiteral("KORVANE");
    doc.info.subject = QStringLiteral("Liste des élèves");

    MultiPage pages =
        pagesPaysage(nomEtablissement, QStringLiteral("LISTE DES ÉLÈVES"), classe.libelleAffichage());
    Elements& corps = pages.body;
    corps.push_back(vspace(12));
    // The total, boys and girls are counted from the pupils passed in, while the maximum comes
    // from the class record.
    corps.push_back(_bandeRecap({
        _BadgeRecap(QStringLiteral("Effectif total"), QString::number(eleves.size())),
        _BadgeRecap(QStringLiteral("Garçons"), QString::number(compter(eleves, Sexe::masculin))),
        _BadgeRecap(QStringLiteral("Filles"), QString::number(compter(eleves, Sexe::feminin))),
        _BadgeRecap(QStringLiteral("Effectif max"), QString::number(classe.effectifMax)),
        _BadgeRecap(QStringLiteral("Date d'édition"), aujourdHui),
    }));
    corps.push_back(vspace(14));
    // Sorted here because _tableEleves() keeps the order it receives.
    corps.push_back(_tableEleves(triesParNom(eleves), QStringLiteral("—")));
    corps.push_back(vspace(24));

    // The box is 220 wide with 10 of padding on each side, which leaves 220 - 2 × 10 = 200: the
    // length of the line drawn at its foot. The 30 of space above that line is room for the
    // signature.
    BoxStyle visa;
    visa.width = 220;
    visa.padding = EdgeInsets::all(10);
    visa.border = Border::all(0.5, pdf_couleurs::grisClair());
    visa.radius = 3;
    corps.push_back(align(Alignment::TopRight,
                          container(column({text(QStringLiteral("Visa du Chef d'établissement"),
                                                 style(10, pdf_couleurs::encre(), true)),
                                            vspace(4), text(QStringLiteral("Date : ") + aujourdHui, style(9)),
                                            vspace(30), hrule(0.6, pdf_couleurs::gris(), 200)}),
                                    visa)));

    // corps points into pages, so the body has to be complete before this move.
    doc.addMultiPage(std::move(pages));
    return doc.layout();
}

// Works in three steps: group the pupils by class id, sort the classes and keep those with pupils,
// then write the sections. Pupils without a class come last, in a section of their own.
pdf::LaidOutDocument ListeClassePdfGenerator::genererListeGlobale(const std::vector<Classe>& classes,
                                                                  const std::vector<Eleve>& eleves,
                                                                  const QString& nomEtablissement) const {
    using namespace pdf;
    const QString aujourdHui = DateUtils::formatDate(async::clock().nowLocal());

    Document doc;
    doc.info.title = QStringLiteral("Liste globale des eleves");
    doc.info.author = QStringLiteral("KORVANE");
    doc.info.subject = QStringLiteral("Liste globale par classe");

    std::map<QString, std::vector<Eleve>> parClasse;
    std::vector<Eleve> sansClasse;
    for (const Eleve& eleve : eleves) {
        if (eleve.classeId)
            parClasse[*eleve.classeId].push_back(eleve);
        else
            sansClasse.push_back(eleve);
    }

    // Sorts a copy, as the caller's list is const. Classes go by level, then by name; being
    // stable, the sort leaves classes equal on both in the order received. Names compare character
    // by character, so within one level "A10" comes before "A2".
    std::vector<Classe> ordre = classes;
    std::stable_sort(ordre.begin(), ordre.end(), [](const Classe& a, const Classe& b) {
        if (a.niveau.ordre() != b.niveau.ordre())
            return a.niveau.ordre() < b.niveau.ordre();
        return QString::compare(a.nom, b.nom, Qt::CaseSensitive) < 0;
    });
    // Holds pointers into ordre and parClasse, not copies. Neither container may be changed from
    // here until the last section is written.
    std::vector<std::pair<const Classe*, const std::vector<Eleve>*>> sections;
    for (const Classe& classe : ordre) {
        const auto it = parClasse.find(classe.id);
        // A class without pupils gets no section, so the "Classes" figure below counts sections
        // and not the classes received: 12 classes of which 3 are empty show 9.
        if (it != parClasse.end() && !it->second.empty())
            sections.emplace_back(&classe, &it->second);
    }

    MultiPage pages =
        pagesPaysage(nomEtablissement, QStringLiteral("LISTE GLOBALE DES ELEVES"), QStringLiteral("Vue par classe"));
    Elements& corps = pages.body;
    corps.push_back(vspace(12));
    corps.push_back(_bandeRecap({
        _BadgeRecap(QStringLiteral("Classes"), QString::number(sections.size())),
        _BadgeRecap(QStringLiteral("Effectif total"), QString::number(eleves.size())),
        _BadgeRecap(QStringLiteral("Garcons"), QString::number(compter(eleves, Sexe::masculin))),
        _BadgeRecap(QStringLiteral("Filles"), QString::number(compter(eleves, Sexe::feminin))),
        _BadgeRecap(QStringLiteral("Edite le"), aujourdHui),
    }));
    corps.push_back(vspace(16));
    for (const auto& [classe, membres] : sections) {
        // Builds "name · stream · year"; a class without a stream goes straight from the name to
        // the year, with no doubled separator.
        QString libelle = classe->nom;
        if (classe->filiere)
            libelle += QStringLiteral(" · ") + classe->filiere->libelle();
        libelle += QStringLiteral(" · ") + classe->anneeAcademique;
        _sectionClasse(corps, libelle, *membres);
    }
    // This group adds to the total headcount but not to the number of classes, which was taken
    // from sections.
    if (!sansClasse.empty())
        _sectionClasse(corps, QStringLiteral("Non affectes a une classe"), sansClasse);

    doc.addMultiPage(std::move(pages));
    return doc.layout();
}

// Appends one section to the body: a bar with the label and the headcount, then the table sorted
// by name. Row numbers start again at 1 in each section, since each table does its own counting.
void ListeClassePdfGenerator::_sectionClasse(pdf::Elements& corps, const QString& libelle,
                                             const std::vector<Eleve>& eleves) {
    using namespace pdf;
    BoxStyle barre;
    barre.fill = pdf_couleurs::vert();
    barre.padding = EdgeInsets::symmetric(10, 6);
    barre.radius = 2;
    corps.push_back(vspace(8));
    // The bar stays on the page of the section's first row.
    corps.push_back(keepWithNext(
        container(row({text(libelle, style(11, Qt::white, true)),
                       text(QString::number(eleves.size()) + QStringLiteral(" eleve(s)"), style(10, Qt::white))},
                      {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}),
                  barre),
        _tableEleves(triesParNom(eleves), QStringLiteral("-"))));
    corps.push_back(vspace(16));
}

// The titles follow the order of the cells in _tableEleves(); swapping two here without swapping
// the cells would put data under the wrong heading.
pdf::TableRow ListeClassePdfGenerator::_enTete() {
    pdf::TableRow row;
    for (const char* tete : {"N°", "Matricule", "Nom & prénoms", "Sexe", "Né(e) le", "Lieu de naissance",
                             "Tél. parent", "Statut"})
        row.cells.push_back(celluleEntete(QString::fromUtf8(tete)));
    return row;
}

// Draws the rows in the order given, so callers sort first. sansTelephone is the mark printed when
// no parent number is found, and each of the two documents passes its own.
pdf::ElementPtr ListeClassePdfGenerator::_tableEleves(const std::vector<Eleve>& eleves,
                                                      const QString& sansTelephone) {
    using namespace pdf;
    using C = TableColumn;
    // The fixed columns take 28 + 70 + 28 + 60 + 64 = 250. The rest is shared in the ratio 3.4 :
    // 2.0 : 1.8 between name, birthplace and phone, so the name gets 3.4 / 7.2, about 47 % of it.
    TableSpec spec = tableEleves({C::fixedWidth(28), C::fixedWidth(70), C::flexible(3.4), C::fixedWidth(28),
                                  C::fixedWidth(60), C::flexible(2.0), C::flexible(1.8), C::fixedWidth(64)},
                                 _enTete());
    int n = 0;
    for (const Eleve& eleve : eleves) {
        const QString tel = _telParentPrincipal(eleve);
        // Eight cells for eight columns. The number printed is n + 1, while fondLigne() takes n
        // itself: the third pupil shows 3 and has the background of index 2.
        TableRow ligne{{_Cell(QString::number(n + 1), TextAlign::Center), _Cell(eleve.matricule, TextAlign::Left),
                        _Cell(eleve.nom.toUpper() + QLatin1Char(' ') + eleve.prenoms, TextAlign::Left),
                        _Cell(eleve.sexe.code(), TextAlign::Center),
                        _Cell(DateUtils::formatDate(eleve.dateNaissance), TextAlign::Left),
                        _Cell(eleve.lieuNaissance, TextAlign::Left),
                        _Cell(tel.isEmpty() ? sansTelephone : tel, TextAlign::Left),
                        _Cell(eleve.statut.libelle(), TextAlign::Center)},
                       fondLigne(n)};
        // The row is moved into the table, so ligne must not be used after this.
        spec.rows.push_back(std::move(ligne));
        ++n;
    }
    return table(std::move(spec));
}

// A small grey label above its value in larger bold green; the value arrives as text, so that
// counts and dates share the same form.
pdf::ElementPtr ListeClassePdfGenerator::_BadgeRecap(const QString& label, const QString& valeur) {
    return pdf::column({pdf::text(label, style(8, pdf_couleurs::gris())), pdf::vspace(2),
                        pdf::text(valeur, style(14, pdf_couleurs::vert(), true))});
}

// Takes the badges by value to move them into the row. They are spread over the whole width, so
// the gaps adapt to the number of badges.
pdf::ElementPtr ListeClassePdfGenerator::_bandeRecap(pdf::Elements badges) {
    return cadre(pdf::row(std::move(badges), {.main = pdf::MainAlign::SpaceBetween}), fondClair(),
                 pdf::EdgeInsets::symmetric(16, 8));
}

pdf::TableCell ListeClassePdfGenerator::_Cell(const QString& texte, pdf::TextAlign align) {
    return cellule(texte, align);
}

} // namespace korvane
