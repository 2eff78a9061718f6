#include "Shared_Modules/modEncriptSerial.h"

#include "Shared_Modules/modErrors.h"
#include "platform/error/Error.h"
#include "platform/files/AnsiText.h"
#include "platform/files/VolumeSerial.h"

namespace sm {
namespace {

// Sums that cannot stand in a stored text (NUL, TAB, LF, CR, end-of-file, the blank
// that stored values lose to trimming, and both quotes), each written as its escape.
// An escape minus any key character ("-", "0".."9") is a control character below 32,
// which nobody types, so no printable character's sum ever lands on an escape.
struct Escape {
    int sum;
    int escape;
};
constexpr Escape kEscapes[8] = {
    {0x00, 0x41}, {0x09, 0x42}, {0x0A, 0x43}, {0x0D, 0x44},
    {0x1A, 0x45}, {0x20, 0x46}, {0x22, 0x47}, {0x27, 0x48},
};
constexpr int kMaxKeyLength = 30;

const ErrorContext& context(Scrambler build) {
    static const ErrorContext library{QStringLiteral("Sistema de Segurança"),
                                      QStringLiteral("Brevo Software Modules"),
                                      QStringLiteral("modEncriptSerial")};
    static const ErrorContext mainProgram{QStringLiteral("EncriptSerial"),
                                          QStringLiteral("EncriptSerial"),
                                          QStringLiteral("modEncriptSerial"),
                                          /*numbered=*/false, /*reportBlank=*/true};
    return build == Scrambler::MainProgram ? mainProgram : library;
}

[[noreturn]] void fail() {
    throw err::invalidArgument();
}

void checkKey(const QString& key) {
    if (key.isEmpty() || key.size() > kMaxKeyLength) fail();
}

int keyCode(const QString& key, qsizetype i) { return files::ansiCode(key[i % key.size()]); }

// Read at the first use and kept for the life of the process; read again while empty.
QString g_key;

const QString& cachedKey(Scrambler build) {
    if (g_key.isEmpty()) g_key = GetSerialNumber(build);
    return g_key;
}

}  // namespace

QString ScrambleWithKey(const QString& text, const QString& key) {
    checkKey(key);
    QString out(text.size(), QChar());
    for (qsizetype i = 0; i < text.size(); ++i) {
        int code = files::ansiCode(text[i]);
        if (code < 0) code = '?';  // as the 8-bit conversion writes it
        int sum = (code + keyCode(key, i)) & 0xFF;
        for (const Escape& e : kEscapes) {
            if (sum == e.escape) fail();  // only a control character gets here
        }
        for (const Escape& e : kEscapes) {
            if (sum == e.sum) {
                sum = e.escape;
                break;
            }
        }
        out[i] = files::fromAnsiCode(static_cast<unsigned char>(sum));
    }
    return out;
}

QString UnscrambleWithKey(const QString& text, const QString& key) {
    checkKey(key);
    QString out(text.size(), QChar());
    for (qsizetype i = 0; i < text.size(); ++i) {
        int value = files::ansiCode(text[i]);
        if (value < 0) fail();
        for (const Escape& e : kEscapes) {
            if (value == e.sum) fail();  // scrambling never writes a reserved sum
        }
        for (const Escape& e : kEscapes) {
            if (value == e.escape) {
                value = e.sum;
                break;
            }
        }
        const int code = (value - keyCode(key, i)) & 0xFF;
        out[i] = files::fromAnsiCode(static_cast<unsigned char>(code));
    }
    return out;
}

QString EncriptSerial(const QString& text, Scrambler build) {
    return guarded(context(build), QStringLiteral("EncriptSerial"), QString(),
                   [&] { return ScrambleWithKey(text, cachedKey(build)); });
}

QString DencriptSerial(const QString& text, Scrambler build) {
    const QString failed = build == Scrambler::MainProgram ? QString() : QStringLiteral("#####");
    return guarded(context(build), QStringLiteral("DencriptSerial"), failed,
                   [&] { return UnscrambleWithKey(text, cachedKey(build)); });
}

QString GetSerialNumber(Scrambler build) {
    return guarded(context(build), QStringLiteral("GetSerialNumber"), QString(),
                   [build] { return ObterInfoDrive(QStringLiteral("C"), build); });
}

QString ObterInfoDrive(const QString& drive, Scrambler build) {
    return guarded(context(build), QStringLiteral("ObterInfoDrive"), QString(), [&] {
        const QString trimmed = drive.trimmed();
        const QChar letter = trimmed.isEmpty() ? QChar() : trimmed[0];
        return QString::number(files::volumeSerialNumber(letter));
    });
}

}  // namespace sm
