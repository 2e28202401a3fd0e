/* A host in C99 that links all ten functions. Its argument is the version that the package claims. */
#include <string.h>
#include <zorvek.h>

int main(int argc, char** argv) {
  const uint8_t seed[ZORVEK_SEED_BYTES] = {0};
  uint8_t* flag = zorvek_cancel_new();
  uint8_t* proof = NULL;
  size_t proof_len = 0;
  FfiError* error = NULL;

  zorvek_init_tracing(NULL, 0);
  zorvek_cancel_request(flag);
  const uint32_t status = zorvek_prove(NULL, 0, NULL, 0, NULL, 0, NULL, 0, seed, flag, &proof, &proof_len, &error);
  const int good = argc == 2 && strcmp(zorvek_version(), argv[1]) == 0 && strcmp(zorvek_build_id(), argv[1]) == 0 &&
                   status == ZORVEK_STATUS_INVALID_BUNDLE && error->code == status &&
                   strcmp(zorvek_error_message(error), "Protocol error (wire): invalid FlatBuffer") == 0;
  zorvek_free_error(error);
  zorvek_free_proof(proof, proof_len);
  zorvek_cancel_free(flag);
  return good ? 0 : 1;
}
