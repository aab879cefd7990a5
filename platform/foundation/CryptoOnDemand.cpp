// The OpenSSL functions the app and the services call, loaded with libcrypto on the first
// call: the library binds over twenty thousand relocations at load, which a start that
// neither logs in nor stores a picture does not need. A new OpenSSL call adds its line here.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "platform/foundation/LibraryOnDemand.h"

namespace {

platform::LibraryOnDemand cryptoLibrary("libcrypto.so.3");

}  // namespace

VARSK_ON_DEMAND(cryptoLibrary, CRYPTO_memcmp, (const void* in_a, const void* in_b, size_t len),
                (in_a, in_b, len))
VARSK_ON_DEMAND(cryptoLibrary, OPENSSL_cleanse, (void* ptr, size_t len), (ptr, len))
VARSK_ON_DEMAND(cryptoLibrary, RAND_bytes, (unsigned char* buf, int num), (buf, num))
VARSK_ON_DEMAND(cryptoLibrary, EVP_md5, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_sha1, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_sha256, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_Digest,
                (const void* data, size_t count, unsigned char* md, unsigned int* size,
                 const EVP_MD* type, ENGINE* impl),
                (data, count, md, size, type, impl))
VARSK_ON_DEMAND(cryptoLibrary, HMAC,
                (const EVP_MD* evp_md, const void* key, int key_len, const unsigned char* data,
                 size_t data_len, unsigned char* md, unsigned int* md_len),
                (evp_md, key, key_len, data, data_len, md, md_len))
VARSK_ON_DEMAND(cryptoLibrary, EVP_EncodeBlock, (unsigned char* t, const unsigned char* f, int n),
                (t, f, n))
VARSK_ON_DEMAND(cryptoLibrary, EVP_DecodeBlock, (unsigned char* t, const unsigned char* f, int n),
                (t, f, n))
VARSK_ON_DEMAND(cryptoLibrary, EVP_CIPHER_CTX_new, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * c), (c))
VARSK_ON_DEMAND(cryptoLibrary, EVP_CIPHER_CTX_set_padding, (EVP_CIPHER_CTX * c, int pad), (c, pad))
VARSK_ON_DEMAND(cryptoLibrary, EVP_CipherInit_ex,
                (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                 const unsigned char* key, const unsigned char* iv, int enc),
                (ctx, cipher, impl, key, iv, enc))
VARSK_ON_DEMAND(cryptoLibrary, EVP_CipherUpdate,
                (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in,
                 int inl),
                (ctx, out, outl, in, inl))
VARSK_ON_DEMAND(cryptoLibrary, EVP_CipherFinal_ex,
                (EVP_CIPHER_CTX * ctx, unsigned char* outm, int* outl), (ctx, outm, outl))
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_128_ecb, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_128_cbc, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_128_cfb128, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_192_ecb, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_192_cbc, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_192_cfb128, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_256_ecb, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_256_cbc, (void), ())
VARSK_ON_DEMAND(cryptoLibrary, EVP_aes_256_cfb128, (void), ())
