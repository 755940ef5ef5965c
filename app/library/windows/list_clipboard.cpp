/*
 * Moves songs between the lists and the system clipboard as mime data in two forms: the raw block
 * under the private type, and file URLs derived from that block's own records. When reading, the
 * private type decides which form counts: data() answers when it is present, filesOnly() when it
 * is absent, so a caller asks for the block first and turns to the files after that.
 */
#include "app/library/windows/list_clipboard.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QUrl>

#include "app/library/clipboard_block.h"
#include "app/library/song_item.h"

namespace vorla {

QMimeData* songsMimeData(const std::string& block) {
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kSongsMimeType), QByteArray(block.data(), static_cast<qsizetype>(block.size())));
    QList<QUrl> urls;
    // A block that does not decode gives no URLs here, yet its bytes are still stored under the
    // private type above.
    for (const ClipboardRecord& record : decodeClipboardBlock(block).value_or(std::vector<ClipboardRecord>{})) {
        if (isArchiveMemberPath(record.path)) continue;
        urls.push_back(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(record.path))));
    }
    if (!urls.isEmpty()) mime->setUrls(urls);
    return mime;
}

std::vector<std::string> localPaths(const QMimeData* mime) {
    std::vector<std::string> paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    return paths;
}

bool QtListClipboard::open() { return QGuiApplication::clipboard() != nullptr; }

bool QtListClipboard::empty() {
    QGuiApplication::clipboard()->clear();
    return true;
}

std::optional<std::string> QtListClipboard::data() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(QString::fromLatin1(kSongsMimeType))) return std::nullopt;
    return mime->data(QString::fromLatin1(kSongsMimeType)).toStdString();
}

bool QtListClipboard::setData(const std::string& block) {
    // The clipboard takes ownership of the new mime data, so nothing is deleted here.
    QGuiApplication::clipboard()->setMimeData(songsMimeData(block));
    return true;
}

std::vector<std::string> QtListClipboard::filesOnly() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || mime->hasFormat(QString::fromLatin1(kSongsMimeType))) return {};
    return localPaths(mime);
}

}  // namespace vorla
