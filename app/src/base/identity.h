// This PC's identity: the 9-digit ID by which technicians find it and the ownership key that
// proves to the signalling server that the ID belongs here, kept in identidad.json in the data
// folder together with the protected access password (base/password.h).
#pragma once
#include <string>
#include <string_view>

#include "sys/file_io.h"

struct Identity {
  std::string id;     // 9 ASCII digits, the first not "0"
  std::string llave;  // the ownership key: 64 lower-case hexadecimal characters when made here
};

// Shorter keys found in the file are not accepted.
constexpr std::size_t OWNERSHIP_KEY_MIN = 32;

// The fixed "_nota" member that tells whoever opens the file what it holds.
inline constexpr std::string_view IDENTITY_NOTE =
    "No compartas este archivo: la «llave» demuestra que este ID es de esta PC (si lo borras, se "
    "crea un ID nuevo). La contraseña va cifrada con tu cuenta de Windows.";

// identidad.json in the data folder. Its lock (lock_file) is held over every read-modify-write
// of the identity and the password.
fs::path identity_path();

// Nine ASCII digits, the first not "0".
bool is_id_form(std::string_view text);

// Nine characters as three groups of three separated by single spaces; any other text as is.
std::string format_id(std::string_view text);

// The identity in the file. A missing file, or one without a valid ID and key, gives a new
// identity (VTS_ID when it has the ID form), written with the file's protected password kept
// and logged. A file that exists but cannot be read or parsed is first renamed aside
// (identidad.ilegible.json) and that is logged, so the old ID can still be recovered.
Identity load_or_create_identity();

// Writes identidad.json: "id", "llave", "clave_cif" (the protected password in hexadecimal,
// empty when none) and "_nota", in that order. True when written.
bool write_identity(std::string_view id, std::string_view llave, std::string_view clave_cif);

// A new ID and key in place of the current ones; the stored password is kept.
Identity new_id();
