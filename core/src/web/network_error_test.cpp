/*
 * Checks the user texts word for word, so a change of wording has to be made here as well. One
 * table pairs error codes and flags with the full sentence; the other pairs flag combinations with
 * the reason, which pins the order in which the flags are tested.
 */
#include "web/network_error.h"

#include <gtest/gtest.h>

TEST(NetworkErrorDescription, NamesTheCodeAndWhatToCheck) {
  struct Case {
    std::uint32_t code, flags;
    std::string text;
  } cases[] = {
      {12002, 0, "error de red 12002 (tardó demasiado en responder: revisa tu internet)"},
      {12007, 0, "error de red 12007 (no se encontró el servidor (DNS): revisa tu internet o el DNS)"},
      {12029, 0, "error de red 12029 (no se pudo conectar: un firewall, antivirus o VPN lo está bloqueando)"},
      {12030, 0, "error de red 12030 (no se pudo conectar: un firewall, antivirus o VPN lo está bloqueando)"},
      {12180, 0, "error de red 12180 (el proxy automático de Windows falló: revisa Configuración → Red → Proxy)"},
      {12157, 0x8, "error de red 12157"},  // flags matter only for 12175
      {0, 0, "error de red 0"},
      {12175, 0x8,
       "error de red 12175 (conexión segura rechazada: Windows no confía en el certificado del sitio: casi "
       "siempre es el antivirus revisando conexiones seguras (escaneo HTTPS/SSL) o un proxy; también pasa si a "
       "Windows le faltan certificados raíz (Windows Update))"},
  };
  // The code is streamed into the failure message because the rows share one line, which alone
  // would not tell which of them failed.
  for (const auto& c : cases) EXPECT_EQ(network_error_description(c.code, c.flags), c.text) << c.code;
}

TEST(SecureFailureText, TheFirstMatchingFlagWins) {
  const std::string date =
      "la fecha y hora de tu PC están mal: corrígelas en Configuración → Hora e idioma → Sincronizar ahora";
  const std::string authority = "Windows no confía en el certificado del sitio: casi siempre es el antivirus "
                                "revisando conexiones seguras (escaneo HTTPS/SSL) o un proxy; también pasa si a "
                                "Windows le faltan certificados raíz (Windows Update)";
  // The host is written out instead of taken from UPDATE_SITE_HOST, so changing that constant
  // makes this test fail until the text is changed too.
  const std::string name = "respondió un servidor que no es vantrisupport.com: revisa el antivirus, el proxy o el DNS";
  const std::string revocation =
      "no se pudo comprobar si el certificado sigue vigente: el firewall o la red bloquea esa consulta";
  const std::string channel = "Windows no pudo hacer la conexión segura (TLS 1.2/1.3): actualiza Windows";
  const std::string other =
      "falló la conexión segura: revisa la fecha y hora de tu PC y si el antivirus revisa conexiones HTTPS";
  struct Case {
    std::uint32_t flags;
    // A reference, so each row has to name a string that outlives the table; the locals above do.
    const std::string& text;
  } cases[] = {
      {0x20, date},       {0x28, date},        {0xFFFFFFFF, date},  {0x8, authority}, {0x19, authority},
      {0x10, name},       {0x80000011, name},  {0x1, revocation},   {0x80000001, revocation},
      {0x80000000, channel}, {0x0, other},     {0x2, other},        {0x40, other},
  };
  for (const auto& c : cases) EXPECT_EQ(secure_failure_text(c.flags), c.text) << std::hex << c.flags;
}
