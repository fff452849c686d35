/*
 * Turns a numeric network error code into a Spanish text for the user. The code picks a hint in a
 * switch, and for 12175 the hint is completed from the TLS failure flags, tested bit by bit until
 * one matches. Nothing is kept between calls, so the caller has to pass the flags of the same
 * failure as the code.
 */
#include "network_error.h"

#include "update_site.h"

namespace {

// TLS failure flags (WINHTTP_CALLBACK_STATUS_FLAG_*).
constexpr std::uint32_t CERT_REV_FAILED = 0x1;
constexpr std::uint32_t INVALID_CA = 0x8;
constexpr std::uint32_t CERT_CN_INVALID = 0x10;
constexpr std::uint32_t CERT_DATE_INVALID = 0x20;
constexpr std::uint32_t SECURITY_CHANNEL_ERROR = 0x80000000;

}  // namespace

// Several bits can be set at once, so the order of the tests decides the text: 0x28 holds both
// 0x20 and 0x8 and gives the clock text. Zero, or bits not tested here, fall through to the
// general advice at the end.
std::string secure_failure_text(std::uint32_t flags) {
  if (flags & CERT_DATE_INVALID) {
    return "la fecha y hora de tu PC están mal: corrígelas en Configuración → Hora e idioma → "
           "Sincronizar ahora";
  }
  if (flags & INVALID_CA) {
    return "Windows no confía en el certificado del sitio: casi siempre es el antivirus revisando "
           "conexiones seguras (escaneo HTTPS/SSL) o un proxy; también pasa si a Windows le faltan "
           "certificados raíz (Windows Update)";
  }
  if (flags & CERT_CN_INVALID) {
    return "respondió un servidor que no es " + std::string(UPDATE_SITE_HOST) +
           ": revisa el antivirus, el proxy o el DNS";
  }
  if (flags & CERT_REV_FAILED) {
    return "no se pudo comprobar si el certificado sigue vigente: el firewall o la red bloquea esa "
           "consulta";
  }
  if (flags & SECURITY_CHANNEL_ERROR) {
    return "Windows no pudo hacer la conexión segura (TLS 1.2/1.3): actualiza Windows";
  }
  return "falló la conexión segura: revisa la fecha y hora de tu PC y si el antivirus revisa "
         "conexiones HTTPS";
}

std::string network_error_description(std::uint32_t code, std::uint32_t secure_failure_flags) {
  std::string hint;
  switch (code) {
    case 12002:
      hint = "tardó demasiado en responder: revisa tu internet";
      break;
    case 12007:
      hint = "no se encontró el servidor (DNS): revisa tu internet o el DNS";
      break;
    case 12029:
    case 12030:
      hint = "no se pudo conectar: un firewall, antivirus o VPN lo está bloqueando";
      break;
    case 12180:
      hint = "el proxy automático de Windows falló: revisa Configuración → Red → Proxy";
      break;
    case 12175:
      hint = "conexión segura rechazada: " + secure_failure_text(secure_failure_flags);
      break;
    // The hint stays empty here, which leaves the parentheses out: 12157 gives just "error de red
    // 12157".
    default:
      break;
  }
  std::string text = "error de red " + std::to_string(code);
  if (!hint.empty()) text += " (" + hint + ")";
  return text;
}
