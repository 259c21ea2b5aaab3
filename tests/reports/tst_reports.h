/*
 * Declares the TestReports QTest suite, whose private slots QTest runs in declaration order.
 * initTestCase runs once before the rest. Each slot ending in _data supplies the rows for the slot
 * of the same name without that suffix.
 */
#pragma once

#include <QObject>

// The printed reports: banded layout, painting and PDF, the data environment, and the
// five statistics screens that select the rows.
class TestReports : public QObject
{
    Q_OBJECT

private slots:
    // Installs the program's language on the running QApplication, so the font family 宋体 the
    // screen tests check resolves to the face the program uses.
    void initTestCase();

    // the arrears list (tst_arrears.cpp)
    void arrearsListedWithExactTotals();
    void arrearsFilters_data();
    void arrearsFilters();
    void arrearsOfAHundredThousandRowsAddUpExactly();
    void arrearsPlainAmountsReadByTheEngine_data();
    void arrearsPlainAmountsReadByTheEngine();
    void arrearsSummedByTheEngineAsHere();

    // layout (tst_layout.cpp)
    void pagingFollowsBandHeights_data();
    void pagingFollowsBandHeights();
    void eachReportKeepsItsInvariants_data();
    void eachReportKeepsItsInvariants();
    void reportsShowTheirCaptions_data();
    void reportsShowTheirCaptions();
    void emptySelectionSaysSo();
    void valuesPrintAsText();
    void fieldTextStopsAtTheNextColumn();
    void bandTallerThanThePageStillEnds();
    void groupFootersFollowTheirGroups_data();
    void groupFootersFollowTheirGroups();

    // painting, PDF and preview (tst_output.cpp)
    void pdfEmbedsItsFontAndHasEveryPage_data();
    void pdfEmbedsItsFontAndHasEveryPage();
    void longValuesStopAtTheNextColumn();
    void longValuesAreCutWhereTheyFit_data();
    void longValuesAreCutWhereTheyFit();
    void pdfIsReplacedOnlyWhenWritten();
    void printingToAnUnwritableFileIsReported();
    void pdfWithoutAWholeModuleSaysSo_data();
    void pdfWithoutAWholeModuleSaysSo();
    void pdfWithoutATemporaryFolderSaysWhere_data();
    void pdfWithoutATemporaryFolderSaysWhere();
    void previewShowsTheReport();

    // PDF text layer (tst_pdftext.cpp)
    void repairedPdfGivesBackThePlacedTexts_data();
    // Compares the text of each repaired report with the texts placed by the layout.
    void repairedPdfGivesBackThePlacedTexts();
    // Fetches the same report definitions and rows as repairedPdfGivesBackThePlacedTexts_data.
    void repairedPdfStaysWhole_data();
    void repairedPdfStaysWhole();
    void everyFormOfMapIsRepaired_data();
    // Builds a one-font PDF for each ToUnicode map form and reads back its text after the repair.
    void everyFormOfMapIsRepaired();
    void mapWithoutRadicalsIsKept();
    void whatIsNoPdfIsRefused_data();
    // Each damaged input must be refused with a reason and leave no output file.
    void whatIsNoPdfIsRefused();

    // data environment and statistics screens (tst_screens.cpp)
    void recordsetIsReopenedWithTheNewStatement();
    void recordsetReadsLongSelectionsAsAsked();
    void screensAsLaidOut_data();
    void screensAsLaidOut();
    void statementForTicks_data();
    void statementForTicks();
    void selectedRows_data();
    void selectedRows();
    void twoRunsGiveTwoSelections();
    void inputsEmptiedTicksAndPickerKept_data();
    void inputsEmptiedTicksAndPickerKept();
    void databaseErrorIsReported();
    void menuCommandsOpenTheScreens_data();
    void menuCommandsOpenTheScreens();
};
