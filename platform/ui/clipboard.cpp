/*
 * Maps Windows clipboard formats onto Qt's clipboard. Text travels as Qt text, converted to and
 * from the ANSI code page, and registered formats travel as raw bytes under a MIME type built from
 * their name. A format has to be registered in this program before its number can be used to set,
 * query or fetch data.
 */
#include "platform/ui/clipboard.h"

#include "platform/codepage/cp1252.h"
#include "platform/resources/resource_module.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <map>

namespace {

std::map<std::string, unsigned>& FormatsByName() {
    static std::map<std::string, unsigned> formats;
    return formats;
}

// Writing the name's bytes in hex keeps any character out of the MIME type that does not belong
// there; the byte 0x41 becomes "41". As the type holds the name and not the number, programs that
// registered in a different order still agree.
std::optional<QString> MimeTypeOf(unsigned format) {
    if (format == CF_TEXT) return QStringLiteral("text/plain");
    for (const auto& [name, number] : FormatsByName())
        if (number == format) return QStringLiteral("application/x-corvantix-") + QString::fromLatin1(QByteArray::fromStdString(name).toHex());
    return std::nullopt;
}

QClipboard* Clipboard() { return qGuiApp ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

unsigned RegisterClipboardFormat(std::string_view name) {
    if (name.empty()) return 0;
    // Format names compare without regard to case, as Windows registers them.
    const std::string key = FoldResourceName(name);
    auto& formats = FormatsByName();
    if (auto it = formats.find(key); it != formats.end()) return it->second;
    // Names are not removed, so the size gives the next free number: 0xC000 for the first name,
    // 0xC001 for the second.
    const unsigned number = 0xC000u + static_cast<unsigned>(formats.size());
    formats.emplace(key, number);
    return number;
}

std::string ClipboardFormatMimeType(unsigned format) {
    const auto mime = MimeTypeOf(format);
    return mime ? mime->toStdString() : std::string();
}

bool IsClipboardFormatAvailable(unsigned format) {
    QClipboard* c = Clipboard();
    const auto mime = MimeTypeOf(format);
    if (!c || !mime || !c->mimeData()) return false;
    return format == CF_TEXT ? c->mimeData()->hasText() : c->mimeData()->hasFormat(*mime);
}

bool EmptyClipboard() {
    QClipboard* c = Clipboard();
    if (!c) return false;
    c->clear();
    return true;
}

bool SetClipboardText(std::string_view text) {
    QClipboard* c = Clipboard();
    if (!c) return false;
    // Replaces the whole content, registered formats included, so text has to be set before them.
    c->setText(AnsiToQString(text));
    return true;
}

std::optional<std::string> GetClipboardText() {
    QClipboard* c = Clipboard();
    if (!c || !c->mimeData() || !c->mimeData()->hasText()) return std::nullopt;
    QString text = c->text();
    return QStringToAnsi(text);
}

bool SetClipboardData(unsigned format, const std::vector<std::uint8_t>& data) {
    if (format == CF_TEXT) return SetClipboardText(std::string(data.begin(), data.end()));
    QClipboard* c = Clipboard();
    const auto mime = MimeTypeOf(format);
    if (!c || !mime) return false;
    auto* combined = new QMimeData;
    // setMimeData replaces everything at once, so the formats already there are copied over first.
    // The clipboard then owns the new object.
    if (const QMimeData* current = c->mimeData())
        for (const QString& f : current->formats()) combined->setData(f, current->data(f));
    combined->setData(*mime, QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
    c->setMimeData(combined);
    return true;
}

std::optional<std::vector<std::uint8_t>> GetClipboardData(unsigned format) {
    if (format == CF_TEXT) {
        const auto text = GetClipboardText();
        if (!text) return std::nullopt;
        return std::vector<std::uint8_t>(text->begin(), text->end());
    }
    QClipboard* c = Clipboard();
    const auto mime = MimeTypeOf(format);
    // A format that is absent gives nullopt, while one present without bytes gives an empty
    // vector.
    if (!c || !mime || !c->mimeData() || !c->mimeData()->hasFormat(*mime)) return std::nullopt;
    const QByteArray bytes = c->mimeData()->data(*mime);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}
