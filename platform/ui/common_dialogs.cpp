/*
 * Runs Qt's modal file, folder, colour and font dialogs and a small print form from plain request
 * structs, translating Windows-1252 texts and colours on the way in and out. Each dialog function
 * hands its request to g_sink when one is set; otherwise it makes a KeyboardReturn, then the
 * dialog, and returns nothing unless the user accepts. That order matters: locals are destroyed in
 * reverse, so the dialog is gone before the keyboard is given back. The font and print answers
 * start as a copy of the request's initial choice, so fields their dialogs do not offer come back
 * unchanged.
 */
#include "platform/ui/common_dialogs.h"

#include "platform/codepage/cp1252.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>

#include <cstdlib>
#include <limits>

namespace {

CommonDialogSink* g_sink = nullptr;

QWidget* OwnerWidget(HWND owner) { return owner.widget() ? owner.widget()->window() : nullptr; }

std::optional<std::string> RunFileDialog(const FileDialogRequest& r) {
    if (g_sink) return g_sink->AnswerFile(r);
    KeyboardReturn keyboard(r.owner);
    QFileDialog dialog(OwnerWidget(r.owner), AnsiToQString(r.title), AnsiToQString(r.initialFolder));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = QString::fromStdString(ConvertFileFilter(r.filter)).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1, so 2 selects filters[1]; 0 or an index past the end leaves
        // the choice to Qt.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) dialog.selectNameFilter(filters[r.filterIndex - 1]);
    }
    if (!r.defaultExtension.empty()) dialog.setDefaultSuffix(AnsiToQString(r.defaultExtension));
    if (!r.fileName.empty()) dialog.selectFile(AnsiToQString(r.fileName));
    // Qt asks before overwriting unless told not to, while the request asks for the question by
    // flag, so a missing flag has to switch it off.
    if (!(r.flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QStringToAnsi(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

}  // namespace

// Notes the keyboard's holder at construction, so this object must be made before the dialog opens
// and takes the keyboard. When no child of the owner's window had it last, the window itself is
// noted.
KeyboardReturn::KeyboardReturn(HWND owner, bool always) : focus_(QApplication::focusWidget()), always_(always) {
    if (focus_ || !owner.widget()) return;
    QWidget* top = owner.widget()->window();
    focus_ = HWND(top->focusWidget() ? top->focusWidget() : top);
}

KeyboardReturn::~KeyboardReturn() {
    QWidget* widget = focus_.widget();
    // The widget may have gone, been hidden or been disabled while the dialog ran; the keyboard
    // then stays where it is.
    if (!widget || !widget->isVisible() || !widget->isEnabled()) return;
    QWidget* now = QApplication::focusWidget();
    // With always_ false, a widget that has the keyboard by now keeps it; with always_ true it
    // loses it to the noted one.
    if (now == widget || (now && !always_)) return;
    // The window is activated first because a widget's focus only takes effect in the active
    // window.
    widget->window()->activateWindow();
    widget->setFocus(Qt::ActiveWindowFocusReason);
}

// Hands back the old sink so that a caller can put it back when done.
CommonDialogSink* SetCommonDialogSink(CommonDialogSink* sink) { return std::exchange(g_sink, sink); }

// Walks the '|' pieces two at a time. "All|*.*||" splits into "All", "*.*", "", "": the first pair
// gives "All (*.*)" and the empty pair ends the list. A last piece without a partner is dropped,
// and an empty filter gives an empty string, for which RunFileDialog sets no name filters.
std::string ConvertFileFilter(const std::string& filter) {
    QStringList parts = AnsiToQString(filter).split(QLatin1Char('|'));
    QStringList result;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return result.join(QStringLiteral(";;")).toStdString();
}

std::optional<std::string> GetOpenFileName(const FileDialogRequest& request) {
    // The copy lets save be forced whatever the caller left in it, so a sink can tell opening from
    // saving by that field.
    FileDialogRequest r = request;
    r.save = false;
    return RunFileDialog(r);
}

std::optional<std::string> GetSaveFileName(const FileDialogRequest& request) {
    FileDialogRequest r = request;
    r.save = true;
    return RunFileDialog(r);
}

std::optional<std::string> GetExistingDirectory(const FileDialogRequest& r) {
    if (g_sink) return g_sink->AnswerFile(r);
    KeyboardReturn keyboard(r.owner);
    QFileDialog dialog(OwnerWidget(r.owner), AnsiToQString(r.title), AnsiToQString(r.initialFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return QStringToAnsi(QDir::toNativeSeparators(dialog.selectedFiles().front()));
}

std::optional<ColorDialogAnswer> ChooseColor(const ColorDialogRequest& r) {
    if (g_sink) return g_sink->AnswerColor(r);
    KeyboardReturn keyboard(r.owner);
    // Qt keeps custom colours for the whole program, not per dialog. All 16 are therefore
    // overwritten from the request before the dialog is made, and read back after it is accepted;
    // on cancel the caller gets none of the user's edits to them.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToQColor(r.custom[static_cast<std::size_t>(i)]));
    QColorDialog dialog(ToQColor(r.initial), OwnerWidget(r.owner));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    ColorDialogAnswer answer;
    answer.color = FromQColor(dialog.selectedColor());
    for (int i = 0; i < 16; ++i) answer.custom[static_cast<std::size_t>(i)] = FromQColor(QColorDialog::customColor(i));
    return answer;
}

// Resolves the wanted font to the family really used, then scores each of that family's styles and
// names the one with the smallest distance. A family without listed styles keeps the font with no
// style name set.
QFont FontDialogStartFont(const QFont& wanted) {
    QFont font = wanted;
    const QString family = QFontInfo(wanted).family();
    font.setFamilies({family});
    QString best;
    int bestDistance = std::numeric_limits<int>::max();
    static const QRegularExpression narrowedOrWidened(QStringLiteral("condensed|narrow|compressed|expanded|extended|wide"),
                                                      QRegularExpression::CaseInsensitiveOption);
    for (const QString& style : QFontDatabase::styles(family)) {
        // A slant unlike the wanted one weighs more than any difference of
        // weight, and a narrowed or widened cut (which the database tells by its
        // name only) more than a weight. The database's own italic() does not
        // count an oblique cut; the font it makes of the style does.
        const bool slanted = QFontDatabase::font(family, style, 12).italic();
        // For an upright wanted font of weight 700, "Bold" scores 0, "Regular" of weight 400
        // scores 300, "Condensed Bold" 10000 and "Bold Italic" 100000. Weights stay within 1000,
        // so no weight difference can outweigh either penalty.
        const int distance = (slanted != wanted.italic() ? 100000 : 0) +
                             (style.contains(narrowedOrWidened) ? 10000 : 0) +
                             std::abs(QFontDatabase::weight(family, style) - wanted.weight());
        // The strict comparison keeps the first style listed when two score the same.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = style;
        }
    }
    if (!best.isEmpty()) font.setStyleName(best);
    return font;
}

std::optional<FontChoice> ChooseFont(const FontDialogRequest& r) {
    if (g_sink) return g_sink->AnswerFont(r);
    KeyboardReturn keyboard(r.owner);
    // Weight is reduced to two steps here and on return: 600 and above starts as bold and, if left
    // alone, comes back as 700, while 500 starts as normal and comes back as 400.
    QFont initial(AnsiToQString(r.initial.faceName), r.initial.pointSize, r.initial.weight >= 600 ? QFont::Bold : QFont::Normal,
                  r.initial.italic);
    initial.setUnderline(r.initial.underline);
    initial.setStrikeOut(r.initial.strikeOut);
    QFontDialog dialog(FontDialogStartFont(initial), OwnerWidget(r.owner));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QFont f = dialog.selectedFont();
    FontChoice choice = r.initial;
    choice.faceName = QStringToAnsi(f.family());
    choice.pointSize = f.pointSize();
    choice.weight = f.bold() ? 700 : 400;
    choice.italic = f.italic();
    choice.underline = f.underline();
    choice.strikeOut = f.strikeOut();
    return choice;
}

std::optional<PrintChoice> PrintDlg(const PrintDialogRequest& r) {
    if (g_sink) return g_sink->AnswerPrint(r);
    KeyboardReturn keyboard(r.owner);
    QDialog dialog(OwnerWidget(r.owner));
    dialog.setWindowTitle(r.setupOnly ? QStringLiteral("Print Setup") : QStringLiteral("Print"));
    auto* form = new QFormLayout(&dialog);
    auto* copies = new QSpinBox(&dialog);
    // The range must come before the value: a spin box starts with a maximum of 99 and would cut
    // 150 copies down to that. A request for 0 copies is raised to 1.
    copies->setRange(1, 999);
    copies->setValue(r.initial.copies);
    auto* from = new QSpinBox(&dialog);
    auto* to = new QSpinBox(&dialog);
    // The lower bound is 0, not the first page, because 0 stands for all pages.
    for (QSpinBox* s : {from, to}) s->setRange(0, r.maxPage);
    from->setValue(r.initial.fromPage);
    to->setValue(r.initial.toPage);
    form->addRow(QStringLiteral("Copies:"), copies);
    if (!r.setupOnly) {
        form->addRow(QStringLiteral("From page (0 all):"), from);
        form->addRow(QStringLiteral("To page:"), to);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    PrintChoice choice = r.initial;
    choice.copies = copies->value();
    choice.fromPage = from->value();
    choice.toPage = to->value();
    return choice;
}
