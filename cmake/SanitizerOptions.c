/* Linked into every program of a VARSK_SANITIZE build: the sanitizers read these before their
   environment variables, so tests, varsk-box and maker-sim find the leak suppressions and stop
   at the first undefined behaviour without anything set by hand. */
const char* __lsan_default_options(void) { return "suppressions=" VARSK_LSAN_SUPPRESSIONS; }
const char* __ubsan_default_options(void) { return "print_stacktrace=1:halt_on_error=1"; }
