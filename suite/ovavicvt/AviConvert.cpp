/*
 * Wraps AviConverter for the panel: a null source or a null or empty target gives 0; otherwise the
 * conversion's status becomes 1 or 0.
 */
#include "ovavicvt/AviConvert.h"

#include "ovavicvt/AviConverter.h"

#include <QFile>

int32_t AviConvertExe(const char* source, const char* target, int32_t quality,
                      platform::WindowHandle window) {
  if (!source || !target || !*target) return 0;
  ovavicvt::AviConverter converter(ovavicvt::AviConverter::programStub());
  return converter.convert(QFile::decodeName(source), QFile::decodeName(target), quality, window)
                 .ok()
             ? 1
             : 0;
}
