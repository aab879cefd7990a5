// zbar's functions, loaded with the library on the first scan: zbar brings D-Bus, systemd's
// library and video4linux with it, which no start needs.
#include <zbar.h>

#include "platform/foundation/LibraryOnDemand.h"

namespace {

platform::LibraryOnDemand zbarLibrary("libzbar.so.0");

}  // namespace

// In C++ zbar's header declares its C interface in namespace zbar.
namespace zbar {

VARSK_ON_DEMAND(zbarLibrary, zbar_get_symbol_name, (zbar_symbol_type_t sym), (sym))
VARSK_ON_DEMAND(zbarLibrary, zbar_symbol_get_type, (const zbar_symbol_t* symbol), (symbol))
VARSK_ON_DEMAND(zbarLibrary, zbar_symbol_get_data, (const zbar_symbol_t* symbol), (symbol))
VARSK_ON_DEMAND(zbarLibrary, zbar_symbol_get_data_length, (const zbar_symbol_t* symbol), (symbol))
VARSK_ON_DEMAND(zbarLibrary, zbar_symbol_get_loc_size, (const zbar_symbol_t* symbol), (symbol))
VARSK_ON_DEMAND(zbarLibrary, zbar_symbol_get_loc_x, (const zbar_symbol_t* symbol, unsigned index),
                (symbol, index))
VARSK_ON_DEMAND(zbarLibrary, zbar_symbol_get_loc_y, (const zbar_symbol_t* symbol, unsigned index),
                (symbol, index))
VARSK_ON_DEMAND(zbarLibrary, zbar_symbol_next, (const zbar_symbol_t* symbol), (symbol))
VARSK_ON_DEMAND(zbarLibrary, zbar_image_create, (void), ())
VARSK_ON_DEMAND(zbarLibrary, zbar_image_destroy, (zbar_image_t * image), (image))
VARSK_ON_DEMAND(zbarLibrary, zbar_image_first_symbol, (const zbar_image_t* image), (image))
VARSK_ON_DEMAND(zbarLibrary, zbar_image_set_format, (zbar_image_t * image, unsigned long format),
                (image, format))
VARSK_ON_DEMAND(zbarLibrary, zbar_image_set_size,
                (zbar_image_t * image, unsigned width, unsigned height), (image, width, height))
VARSK_ON_DEMAND(zbarLibrary, zbar_image_set_data,
                (zbar_image_t * image, const void* data, unsigned long data_byte_length,
                 zbar_image_cleanup_handler_t* cleanup_hndlr),
                (image, data, data_byte_length, cleanup_hndlr))
VARSK_ON_DEMAND(zbarLibrary, zbar_image_scanner_create, (void), ())
VARSK_ON_DEMAND(zbarLibrary, zbar_image_scanner_destroy, (zbar_image_scanner_t * scanner),
                (scanner))
VARSK_ON_DEMAND(zbarLibrary, zbar_image_scanner_set_config,
                (zbar_image_scanner_t * scanner, zbar_symbol_type_t symbology, zbar_config_t config,
                 int value),
                (scanner, symbology, config, value))
VARSK_ON_DEMAND(zbarLibrary, zbar_scan_image, (zbar_image_scanner_t * scanner, zbar_image_t* image),
                (scanner, image))

}  // namespace zbar
