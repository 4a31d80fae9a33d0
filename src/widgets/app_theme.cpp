/*
 * Turns a palette, a brightness and a text scale into the look of the whole application: a Qt
 * palette, the default font and one style sheet. apply() records the theme in a process-wide slot
 * and then pushes it into QApplication, in the order style, palette, font, style sheet. Code that
 * paints by itself reads the same slot through inEffect(), MacColors::of() or appFont(), and gets
 * the light theme as long as nothing has been applied. The style sheet is a template whose {name}
 * and {fsN} tokens are filled from the theme each time it is built. The scale touches text sizes
 * and the field line height; paddings, borders and radii are literal pixels and do not grow with
 * it.
 */
#include "widgets/app_theme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>
#include <optional>

namespace {

// The slot that apply() writes and current() reads. Being a static inside a function, it is
// created at first use, so no order of static initialisation between source files matters. It
// stays empty until the first apply().
std::optional<AppTheme> &appliedTheme()
{
    static std::optional<AppTheme> theme;
    return theme;
}

// Writes the colour in the style sheet's rgba() form with alpha as an integer from 0 to 255, not
// as a fraction: opaque white becomes "rgba(255, 255, 255, 255)". Translucent palette colours
// therefore keep their alpha in the sheet.
QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Works on its own copy, so the palette's colour is untouched.
QColor withAlpha(QColor color, double alpha)
{
    // Replaces the alpha instead of multiplying it: a colour that is already half transparent
    // comes out at exactly the given value, 0.45 for instance, not at half of it.
    color.setAlphaF(alpha);
    return color;
}

// The one style sheet of the application. {name} is a palette colour or measure, {fsN} the text
// size N scaled.
const char *const kStyleSheet = R"css(
QWidget { color: {textPrimary}; }
QMainWindow { background: {windowBackground}; }
QDialog { background: {surface}; }
QDialog[inSheet="true"] { background: transparent; }
QFrame[macCard="true"] { background: {surface}; border: 1px solid {separator}; border-radius: 12px; }

QToolTip {
    background: {toastBackground}; color: {toastText}; border: none;
    border-radius: 6px; padding: 4px 8px; font-size: {fs12}px;
}

QLineEdit, QTextEdit, QPlainTextEdit {
    background: {controlFill}; color: {textPrimary};
    border: 1px solid transparent; border-radius: 10px;
    padding: 11px 13px; font-size: {fs14}px;
    selection-background-color: {textPrimary}; selection-color: {onPrimary};
}
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: 1px solid {textPrimary}; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: {textTertiary}; }
QLineEdit { lineedit-password-character: 8226; }
QLineEdit { min-height: {fieldLineHeight}px; }
QLineEdit[echoMode="2"] { font-family: "DejaVu Sans"; letter-spacing: 1px; }
QAbstractSpinBox QLineEdit, QComboBox QLineEdit {
    background: transparent; border: none; border-radius: 0; padding: 0;
}

QLabel#macFieldLabel { color: {textSecondary}; font-size: {fs13}px; font-weight: 500; }
QLabel#topToastMessage { color: {toastText}; font-size: {fs14}px; }
QLabel#dialogTitle { font-size: {fs17}px; font-weight: 600; }
QLabel#dialogBody { color: {textSecondary}; font-size: {fs13}px; }
QLabel#dialogSectionTitle { font-size: {fs13}px; font-weight: 600; }
QLabel#agentDialogText, QLabel#agentConfirmFact { font-size: {fs14}px; }
QLabel#agentSellerLine, QLabel#agentCompanyLine { color: {textSecondary}; font-size: {fs12}px; }
QFrame#agentConfirmFacts { background: {controlFill}; border: 1px solid {separator}; border-radius: 10px; }
QLabel#sectionCardTitle { font-size: {fs15}px; font-weight: 600; }
QLabel#sectionCardSubtitle, QLabel#settingsHint, QLabel#profileHint { color: {textTertiary}; font-size: {fs12}px; }
QLabel#settingsCaption, QLabel#profileCaption { color: {textSecondary}; font-size: {fs13}px; font-weight: 500; }
QLabel#settingsPreview { color: {textSecondary}; font-size: {fs14}px; }
QLabel#settingsVersion, QLabel#profileValue { font-size: {fs14}px; }
QLabel#profileHeading { font-size: {fs14}px; font-weight: 600; }
QLabel#profileNickname { font-size: {fs16}px; font-weight: 600; }
QLabel#profileAvatar { background: {controlFill}; border-radius: 26px; }
#settingsPage, #settingsContent, #profilePage, #profileContent { background: {windowBackground}; }
QLabel#updateNotes { font-size: {fs13}px; }
QProgressBar { background: {controlFill}; border: none; border-radius: 3px; max-height: 6px; min-height: 6px; }
QProgressBar::chunk { background: {textPrimary}; border-radius: 3px; }
QLabel#periodRangeTo { color: {textSecondary}; font-size: {fs13}px; }
QLineEdit#periodFieldEdit {
    background: transparent; border: none; border-radius: 0; padding: 0;
    font-size: {fs13}px; font-weight: 600;
}
QLabel#kefuCaption { color: {textSecondary}; font-size: {fs12}px; }
QLabel#pageNotice { color: {danger}; font-size: {fs13}px; }
QLabel#emptyListText { color: {textTertiary}; font-size: {fs14}px; }
QLabel#closeRowValue { font-size: {fs14}px; font-weight: 600; }
QLabel#closeNote { color: {textTertiary}; font-size: {fs12}px; }
QLabel#closeHint { color: {textSecondary}; font-size: {fs12}px; }
QLabel#recordsHeader { font-size: {fs15}px; font-weight: 600; }
QLabel#recordsInfo { color: {textSecondary}; font-size: {fs13}px; }
QScrollArea#sheetScroll, QWidget#sheetScrollBody { background: transparent; }
QLabel#recordAmount { font-family: "DejaVu Sans Mono"; font-size: {fs14}px; font-weight: 600; }

QComboBox {
    background: {controlFill}; color: {textPrimary};
    border: 1px solid transparent; border-radius: 10px;
    padding: 10px 36px 10px 13px; font-size: {fs14}px;
}
QComboBox:focus, QComboBox:on { border: 1px solid {textPrimary}; }
QComboBox:disabled { color: {textTertiary}; }
QComboBox::drop-down { border: none; width: 30px; }
QComboBox::down-arrow { image: none; }
QComboBox QAbstractItemView {
    background: {surface}; border: 1px solid {separator}; border-radius: 8px; padding: 4px;
    selection-background-color: {controlFill}; selection-color: {textPrimary}; outline: none;
}

#reportsPage { background: {windowBackground}; }
QLabel#reportsSubtitle, QLabel#statementCaption { color: {textTertiary}; font-size: {fs12}px; }
QLabel#reportsNote { color: {textTertiary}; font-size: {fs11}px; }
QLabel#reportsMessage, QLabel#statementExportSummary { color: {textSecondary}; font-size: {fs12}px; }
QLabel#reportsEmpty { color: {textTertiary}; font-size: {fs13}px; }
QWidget#reportsPeriodControls { background: transparent; border: none; }

QLabel#invoiceNumber { font-size: {fs14}px; font-weight: 600; }
QLabel#invoiceDetail { color: {textSecondary}; font-size: {fs12}px; }
QLabel#invoiceRemark { color: {textTertiary}; font-size: {fs12}px; }
QLabel#invoiceTotal { font-family: "DejaVu Sans Mono"; font-size: {fs14}px; font-weight: 600; }

#ledgerBooksPage, #subjectBalancePage { background: {windowBackground}; }
QLabel#booksHeadline, QLabel#booksPreviewMeta { color: {textTertiary}; font-size: {fs12}px; }
QLabel#booksMessage { color: {textSecondary}; font-size: {fs12}px; }
QLabel#booksLevelCaption { color: {textSecondary}; font-size: {fs13}px; }
QLabel#booksEmpty { color: {textTertiary}; font-size: {fs13}px; }
QLabel#booksPreviewTitle { color: {textPrimary}; font-size: {fs18}px; font-weight: 700; }
QLabel#booksPreviewSummary { color: {textSecondary}; font-size: {fs13}px; }
QFrame#booksPreviewBox { background: {surface}; border: 1px solid {separator}; border-radius: 8px; }

QPushButton {
    background: {surface}; color: {textPrimary};
    border: 1px solid {separator}; border-radius: 10px;
    padding: 8px 18px; min-width: 48px; font-size: {fs14}px; font-weight: 500;
}
QPushButton:hover { background: {surfaceHover}; }
QPushButton:pressed { background: {controlFill}; }
QPushButton:default { background: {textPrimary}; color: {onPrimary}; border-color: {textPrimary}; font-weight: 600; }
QPushButton:disabled { color: {textTertiary}; }
QPushButton:default:disabled { background: {primaryDisabled}; border-color: transparent; color: {onPrimary}; }

QMenu {
    background: {surface}; border: 1px solid {separator}; border-radius: 8px; padding: 4px;
}
QMenu::item { padding: 6px 20px 6px 12px; border-radius: 5px; color: {textPrimary}; }
QMenu::item:selected { background: {controlFill}; }
QMenu::item:disabled { color: {textTertiary}; }
QMenu::separator { height: 1px; background: {separator}; margin: 4px 6px; }

QTableView, QTreeView, QListView {
    background: {surface}; alternate-background-color: {surface};
    border: 1px solid {separator}; gridline-color: {separator};
    selection-background-color: {controlFill}; selection-color: {textPrimary};
}
StickyHeaderTable { border: none; background: {surface}; }
QHeaderView { background: {controlFill}; border: none; }
QHeaderView::section {
    background: {controlFill}; color: {textSecondary}; border: none;
    border-right: 1px solid {separator}; border-bottom: 1px solid {separator};
    padding: 6px 8px; font-size: {fs13}px; font-weight: 600;
}
QTableCornerButton::section { background: {controlFill}; border: none; }

QScrollBar:vertical { background: transparent; width: 12px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px; }
QScrollBar::handle:vertical { background: {scrollHandle}; border-radius: 4px; min-height: 28px; margin: 0 1px; }
QScrollBar::handle:horizontal { background: {scrollHandle}; border-radius: 4px; min-width: 28px; margin: 1px 0; }
QScrollBar::handle:hover { background: {scrollHandleHover}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QFrame[frameShape="4"], QFrame[frameShape="5"] { color: {separator}; }

#macShellScaffold, #shellMain { background: {windowBackground}; }
#shellSidebar { background: {sidebarBackground}; }
#shellSidebarLine { background: {separator}; }
#shellTitleBar { background: {windowBackground}; border-bottom: 1px solid {separator}; }
QScrollArea#shellNavScroll { background: transparent; border: none; }
QLabel#companyChip {
    background: {controlFill}; color: {textPrimary}; border-radius: 8px;
    padding: 5px 12px; font-size: {fs16}px; font-weight: 600;
}

#loginPage, #bindRequiredPage { background: {windowBackground}; }
QScrollArea#loginScroll, QScrollArea#bindScroll { background: transparent; border: none; }
QLabel#loginTitle { font-size: {fs22}px; font-weight: 700; }
QLabel#loginSubtitle, QLabel#bindNotice { color: {textTertiary}; font-size: {fs13}px; }
QLabel#loginFootnote { color: {textTertiary}; font-size: {fs11}px; }
QLabel#loginFooterDot { color: {textTertiary}; font-size: {fs12}px; }
QLabel#bindTitle { font-size: {fs20}px; font-weight: 700; }
QLabel#bindOfflineNotice { color: {textSecondary}; font-size: {fs12.5}px; }
QLabel#bindBoundLine { color: {textSecondary}; font-size: {fs14}px; }

#vouchersPage { background: {windowBackground}; }
QLabel#vouchersHeader { color: {textSecondary}; font-size: {fs13}px; }
QLabel#vouchersNotice, QLabel#vouchersBatchProgress { color: {textSecondary}; font-size: {fs12}px; }
QLabel#vouchersEmpty { color: {textTertiary}; font-size: {fs13}px; }
QLineEdit#voucherSearch { padding: 7px 10px; }
QLabel#voucherDetailTitle { font-size: {fs20}px; font-weight: 700; }
QLabel#voucherDetailHint { color: {textTertiary}; font-size: {fs12}px; }
QLabel#voucherDetailLine { font-size: {fs13}px; }
QLabel#voucherDetailCaption { color: {textSecondary}; font-size: {fs13}px; font-weight: 600; }
QLabel#voucherLogTitle { font-size: {fs13}px; font-weight: 600; }
QFrame#voucherAttachmentBox { background: {controlFill}; border: 1px solid {separator}; border-radius: 8px; }
QFrame#voucherAttachmentBox QLabel { background: transparent; }
QScrollArea#voucherDetailScroll, QWidget#voucherDetailBody { background: transparent; }
QLabel#voucherLineCaption { font-size: {fs13}px; font-weight: 600; }

#postingPage { background: {windowBackground}; }
QScrollArea#postingLeftScroll, QWidget#postingRows { background: transparent; border: none; }
QLabel#postingTitle { font-size: {fs20}px; font-weight: 700; }
QLabel#postingCompanyLine { color: {textSecondary}; font-size: {fs13}px; }
QLabel#postingCompanyLine[emphasis="true"] { color: {textPrimary}; font-weight: 700; }
QLabel#postingNoteBox {
    background: {controlFill}; color: {textSecondary}; border-radius: 8px;
    padding: 8px 10px; font-size: {fs12}px;
}
QLabel#postingHint { color: {textSecondary}; font-size: {fs12}px; }
QFrame#postingCounters { background: {controlFill}; border-radius: 8px; }
QLabel#postingCounterLine { color: {textSecondary}; font-size: {fs12}px; background: transparent; }
QLabel#postingListTitle { font-size: {fs15}px; font-weight: 600; }
QLabel#postingSection { color: {textTertiary}; font-size: {fs12}px; font-weight: 600; padding-top: 6px; }
QFrame#postingTile { background: {surface}; border: 1px solid {separator}; border-radius: 10px; }
QFrame#postingTile QLabel, QFrame#postingHistoryTile QLabel { background: transparent; }
QLabel#postingMono { font-family: "Noto Sans Mono CJK SC"; color: {textSecondary}; font-size: {fs12}px; }
QLabel#postingTaskKey { font-family: "Noto Sans Mono CJK SC"; font-size: {fs13}px; font-weight: 700; }
QLabel#postingMessage { color: {textSecondary}; font-size: {fs12}px; }
QLabel#postingError { color: {danger}; font-size: {fs12}px; }
QProgressBar#postingJobProgress { border-radius: 1px; max-height: 3px; min-height: 3px; }
QProgressBar#postingJobProgress::chunk { border-radius: 1px; }

#declarePage { background: {windowBackground}; }
QScrollArea#declareScroll, QWidget#declareScrollBody { background: transparent; border: none; }
QLabel#declareSectionTitle { font-size: {fs15}px; font-weight: 600; }
QLabel#declareSectionSubtitle, QLabel#declareNote { color: {textTertiary}; font-size: {fs12}px; }
QLabel#declareKey { color: {textTertiary}; font-size: {fs13}px; }
QLabel#declareValue { font-size: {fs13}px; }
QLabel#declareDanger { color: {danger}; font-size: {fs12}px; }
QLabel#declareSubheading, QLabel#declareReportTitle { font-size: {fs13}px; font-weight: 600; }
QLabel#declareCount { color: {textSecondary}; font-size: {fs12}px; }
QLabel#declareEmptyText, QLabel#declareNoCompany { color: {textTertiary}; font-size: {fs14}px; }
QLabel#declareOfflineNotice { color: {textSecondary}; font-size: {fs12}px; }
QLabel#declareProgressText { font-size: {fs14}px; }
QLabel#xphoneNumber { font-size: {fs22}px; font-weight: 600; }
QFrame#declareReportRow { background: {controlFill}; border: 1px solid {separator}; border-radius: 8px; }
QFrame#declareReportRow QLabel { background: transparent; }
QFrame#declareEmptyBox, QFrame#declarePartnerLine, QFrame#xphoneMessageBox {
    border: 1px solid {separator}; border-radius: 8px;
}
QFrame#xphoneStatusBar { background: {surface}; border: 1px solid {separator}; border-radius: 10px; }
QFrame#xphoneStatusBar QLabel { background: transparent; }
)css";

// Fills the template in one pass from left to right, copying the text between tokens and appending
// each token's value. Inserted values are not scanned again. It measures a font for the field
// height, so a QGuiApplication must exist before it is called.
QString buildStyleSheet(const AppTheme &theme)
{
    const MacPalette &p = theme.palette;
    // The keys must match the template's {name} tokens letter for letter. Hover, disabled and
    // scroll bar shades are derived here from palette colours, so a palette need not carry them.
    // The field height is that of the scaled body font plus 2 pixels, which makes it follow the
    // text scale as well.
    const QHash<QString, QString> values = {
        {QStringLiteral("textPrimary"), css(p.textPrimary)},
        {QStringLiteral("textSecondary"), css(p.textSecondary)},
        {QStringLiteral("textTertiary"), css(p.textTertiary)},
        {QStringLiteral("separator"), css(p.separator)},
        {QStringLiteral("outline"), css(p.outline)},
        {QStringLiteral("controlFill"), css(p.controlFill)},
        {QStringLiteral("windowBackground"), css(p.windowBackground)},
        {QStringLiteral("sidebarBackground"), css(p.sidebarBackground)},
        {QStringLiteral("surface"), css(p.surface)},
        {QStringLiteral("danger"), css(p.danger)},
        {QStringLiteral("surfaceHover"), css(lerpColor(p.surface, p.controlFill, 0.35))},
        {QStringLiteral("onPrimary"), css(theme.onPrimary())},
        {QStringLiteral("primaryDisabled"), css(withAlpha(p.textPrimary, 0.35))},
        {QStringLiteral("toastBackground"), css(theme.toastBackground())},
        {QStringLiteral("toastText"), css(theme.toastText())},
        // Hidden text uses a narrower font; fields keep the height of the program's font all the same.
        {QStringLiteral("fieldLineHeight"), QString::number(QFontMetrics(theme.font(AppTheme::kBodyTextSize)).height() + 2)},
        {QStringLiteral("scrollHandle"), css(withAlpha(p.textTertiary, 0.45))},
        {QStringLiteral("scrollHandleHover"), css(withAlpha(p.textTertiary, 0.75))},
    };
    // Matches only when the braces hold nothing but letters, digits and dots, so the braces of a
    // rule block, which contain spaces, colons and semicolons, are left alone. The dot is there
    // for sizes such as {fs12.5}. Group 1 is the optional "fs", group 2 the size or the name; a
    // palette name must therefore not begin with "fs". The pattern is static so that it is
    // compiled once.
    static const QRegularExpression token(QStringLiteral("\\{(fs)?([A-Za-z0-9.]+)\\}"));
    QString sheet = QString::fromUtf8(kStyleSheet);
    QString out;
    // Values are often longer than their tokens; the spare room only saves reallocations, and the
    // string still grows beyond it when needed.
    out.reserve(sheet.size() + 512);
    // End of the last token handled, as an offset into sheet. The sheet itself is never changed,
    // so the offsets of later matches stay valid while out grows.
    qsizetype last = 0;
    for (auto it = token.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The literal text since the previous token, which is empty when two tokens touch.
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        // With "fs" present the rest is a number in unscaled pixels: at a text scale of 1.5,
        // {fs14} yields 21, and the "px" that follows it in the template completes the length.
        // Otherwise the rest is looked up by name; a name missing from the table yields an empty
        // string without any error, so a new token needs its entry above.
        if (m.capturedLength(1) > 0)
            out += QString::number(theme.scaledPixels(m.captured(2).toDouble()));
        else
            out += values.value(m.captured(2));
        // Moves past the closing brace, so the token itself never reaches the output.
        last = m.capturedEnd();
    }
    // The rules after the last token, at least the final closing brace, would be lost without
    // this.
    out += QStringView(sheet).mid(last);
    return out;
}

} // namespace

// Stores the three inputs and computes nothing. Contrast colours, fonts and the style sheet are
// derived from them on each call, so there is no derived state to refresh.
AppTheme AppTheme::build(const MacPalette &palette, Brightness brightness, double textScale)
{
    return AppTheme{palette, brightness, textScale};
}

// The colour for text lying on a textPrimary fill, as on default buttons and selected text. It has
// to change together with the brightness to stay readable there. fromRgba takes 0xAARRGGBB, so the
// leading FF means opaque.
QColor AppTheme::onPrimary() const
{
    return isDark() ? QColor::fromRgba(0xFF1C1C1E) : QColor(Qt::white);
}

// Runs against the theme: a light ground in dark mode and a dark one in light mode, so that a
// toast stands out from the window. Tooltips use the same colour.
QColor AppTheme::toastBackground() const
{
    return isDark() ? QColor::fromRgba(0xFFE5E5EA) : QColor::fromRgba(0xFF323232);
}

// Must be kept in contrast with toastBackground(): dark text on its light ground in dark mode,
// white on its dark ground in light mode.
QColor AppTheme::toastText() const
{
    return isDark() ? QColor::fromRgba(0xFF1C1C1E) : QColor(Qt::white);
}

// The single place where the text scale is applied; fonts and the {fsN} tokens both come through
// here, so painted and styled text of one size agree.
int AppTheme::scaledPixels(double size) const
{
    // Halves round away from zero: 14 at a scale of 1.25 is 17.5 and becomes 18, while 13 gives
    // 16.25 and becomes 16. The lower bound of 1 matters because QFont refuses a pixel size of
    // zero or less.
    return std::max(1, static_cast<int>(std::lround(size * textScale)));
}

// Takes the unscaled size and scales it itself; passing a size that went through scaledPixels()
// already would scale it twice.
QFont AppTheme::font(double size, QFont::Weight weight) const
{
    QFont font(QString::fromLatin1(kFontFamily));
    // Pixels rather than points, to match the px sizes of the style sheet whatever the screen's
    // DPI.
    font.setPixelSize(scaledPixels(size));
    font.setWeight(weight);
    // The hint counts only when the named family is not installed: Qt then looks for a sans-serif
    // substitute.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The fixed-width counterpart of font(), with the same scaling, so both kinds of text line up in
// size when given the same number.
QFont AppTheme::monospaceFont(double size, QFont::Weight weight) const
{
    QFont font(QString::fromLatin1(kMonospaceFamily));
    font.setPixelSize(scaledPixels(size));
    font.setWeight(weight);
    // Steers the substitute towards a fixed-width family when the named one is absent; otherwise
    // columns of figures would lose their alignment.
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// Gives Qt the theme's colours for whatever the style sheet does not cover, such as standard
// controls drawn by Fusion and widgets that paint from their palette. Where a style sheet rule
// sets a colour, that rule wins.
QPalette AppTheme::qtPalette() const
{
    const MacPalette &p = palette;
    QPalette qp;
    qp.setColor(QPalette::Window, p.windowBackground);
    qp.setColor(QPalette::WindowText, p.textPrimary);
    qp.setColor(QPalette::Base, p.surface);
    qp.setColor(QPalette::AlternateBase, p.controlFill);
    qp.setColor(QPalette::Text, p.textPrimary);
    qp.setColor(QPalette::PlaceholderText, p.textTertiary);
    qp.setColor(QPalette::Button, p.surface);
    qp.setColor(QPalette::ButtonText, p.textPrimary);
    qp.setColor(QPalette::BrightText, p.danger);
    // Selection is a textPrimary fill, so the text on it has to be onPrimary(); changing one of
    // the two alone can make selected text unreadable. Item views get a quieter selection from the
    // style sheet.
    qp.setColor(QPalette::Highlight, p.textPrimary);
    qp.setColor(QPalette::HighlightedText, onPrimary());
    qp.setColor(QPalette::Link, p.textPrimary);
    qp.setColor(QPalette::LinkVisited, p.textSecondary);
    // The same pair the style sheet gives QToolTip, so a tip looks alike whichever of the two
    // draws it.
    qp.setColor(QPalette::ToolTipBase, toastBackground());
    qp.setColor(QPalette::ToolTipText, toastText());
    qp.setColor(QPalette::Light, p.surface);
    qp.setColor(QPalette::Midlight, p.controlFill);
    qp.setColor(QPalette::Mid, p.separator);
    qp.setColor(QPalette::Dark, p.outline);
    // Black in both modes, but with an alpha of 160 instead of 60 in dark mode, because a faint
    // shadow hardly shows on a dark ground.
    qp.setColor(QPalette::Shadow, isDark() ? QColor(0, 0, 0, 160) : QColor(0, 0, 0, 60));
    // This has to come after the calls above: setColor without a group writes the active, inactive
    // and disabled groups together and would overwrite these greyed text colours.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        qp.setColor(QPalette::Disabled, role, p.textTertiary);
    return qp;
}

// Built anew on every call and not cached. Like apply() with a running application, it needs the
// font system, so do not call it before the QApplication exists.
QString AppTheme::styleSheet() const
{
    return buildStyleSheet(*this);
}

// Can be called again at run time to switch the palette, brightness or text scale. Fonts handed
// out earlier by appFont() are copies and keep their old size, so widgets that set one must ask
// for it again.
void AppTheme::apply() const
{
    // Recorded before anything else, so that code run by the style and palette changes below
    // already reads the new theme. The slot holds a copy, which lets the caller apply a temporary.
    appliedTheme() = *this;
    // Null when there is no application or only one without widgets. The theme then stays recorded
    // for current() and inEffect(), but nothing is styled.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Fusion draws every standard control from the palette alone, the same on every desktop.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Set after the style, so the theme's colours and not the style's own standard palette are in
    // force.
    QApplication::setPalette(qtPalette());
    // The same size from which the field height in the style sheet is measured, so the two stay in
    // step.
    QApplication::setFont(font(kBodyTextSize));
    // Comes last because setting the sheet polishes the existing widgets again, and by then the
    // new palette and font are in place. This is also what carries new colours and sizes into
    // windows already open.
    app->setStyleSheet(styleSheet());
}

// Null until the first apply(). Callers that cannot handle null use inEffect() instead.
const AppTheme *AppTheme::current()
{
    // Bound by reference on purpose: a copy would end with this function and leave the returned
    // pointer dangling. The pointer leads into the slot, and a later apply() assigns over the same
    // object, so its holder sees the new values.
    const auto &theme = appliedTheme();
    return theme ? &*theme : nullptr;
}

// Gives a usable theme at any time, even before apply() or in a program that never calls it.
const AppTheme &AppTheme::inEffect()
{
    // Built once, on the first call. A reference to this fallback does not turn into the applied
    // theme later, so fetch the theme when it is needed instead of keeping the reference from
    // start-up.
    static const AppTheme fallback = light();
    const AppTheme *theme = current();
    return theme ? *theme : fallback;
}

// The widget is ignored: one palette holds for the whole process. The result is a reference into
// the theme in effect, so copy a colour if it must survive a later apply().
const MacPalette &MacColors::of(const QWidget *)
{
    return AppTheme::inEffect().palette;
}

// Scales by the applied theme's text scale, or the light theme's before any is applied; pass the
// unscaled design size.
QFont appFont(double size, QFont::Weight weight)
{
    return AppTheme::inEffect().font(size, weight);
}
