#pragma once
// The password scrambler: the same-length reversible form, keyed by the machine's
// volume serial number, in which every stored password and every password handed to a
// module's Login travels. An obfuscation, not encryption.
//
// Each character's 8-bit code (windows-1252) is added to its key character's code,
// modulo 256, so every character a user can type (accented letters, "€", "º", "ª")
// comes back. Eight sums that cannot stand in a stored text are written as escape
// characters instead.
#include <QString>

namespace sm {

// The main program and the libraries differ in what a failed unscramble gives and in
// how errors are reported.
enum class Scrambler {
    Library,      // unscramble failure: "#####"
    MainProgram,  // unscramble failure: the empty text
};

// The scrambled form (same length); the empty text on failure.
QString EncriptSerial(const QString& text, Scrambler build = Scrambler::Library);
// The restored text (same length); on failure "#####" in a library, the empty text in
// the main program.
QString DencriptSerial(const QString& text, Scrambler build = Scrambler::Library);
// The key: the volume serial number of drive C as signed decimal text. `build` says
// whose errors they are, as for the two routines above.
QString GetSerialNumber(Scrambler build = Scrambler::Library);
// The volume serial number of the drive whose letter is the first non-blank character,
// as signed decimal text ("0" when the drive cannot be queried).
QString ObterInfoDrive(const QString& drive, Scrambler build = Scrambler::Library);

// The scrambling itself with a given key; they throw err::Error on failure.
QString ScrambleWithKey(const QString& text, const QString& key);
QString UnscrambleWithKey(const QString& text, const QString& key);

}  // namespace sm
