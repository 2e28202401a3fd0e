/*
 * Zorvek: a zero-knowledge prover over binary tower fields.
 *
 * This header is the whole interface of the library, in C99. A host describes a statement in a program bundle
 * (schema/bundle.fbs), hands it to zorvek_prove with the witness columns, and receives a proof (schema/proof.fbs) or a
 * status with a message.
 *
 * There is no initialisation and no shutdown. The library keeps no file and opens no connection. Besides its arguments
 * it consults the operating system's random source and, once, to size its pool of worker threads, the number of
 * processors and the environment variable ZORVEK_THREADS. The workers live until the process ends; a child made by
 * fork() has none and must not prove once its parent has.
 */
#ifndef ZORVEK_H
#define ZORVEK_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define ZORVEK_API __attribute__((visibility("default")))
#else
#define ZORVEK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The results of zorvek_prove. The number 10 is not used. */
enum {
  /* A proof was made. The prover does not check the witness: a false one gives a proof that does not verify. */
  ZORVEK_STATUS_OK = 0,
  /* A null pointer with a length, a length above its maximum, a null seed, null column data, a chiplet height that is
   * not a power of two, or one distinct transcript label too many. */
  ZORVEK_STATUS_INVALID_ARGUMENT = 1,
  /* A column's data is not aligned to the width of its cells. */
  ZORVEK_STATUS_MISALIGNED_COLUMN = 2,
  /* A column's row count is not its table's. */
  ZORVEK_STATUS_ROW_COUNT_MISMATCH = 3,
  /* A column's type is none of ZORVEK_COLUMN_*. */
  ZORVEK_STATUS_UNKNOWN_COLUMN_TYPE = 4,
  /* zorvek_prove was called from inside zorvek_prove on the same thread. The outer call goes on. */
  ZORVEK_STATUS_REENTRANT_CALL = 5,
  /* The cancellation flag stopped the prover. */
  ZORVEK_STATUS_CANCELLED = 6,
  /* Memory ran out, the worker threads could not be started, the proof would exceed 2 GiB, or an internal check
   * failed. The call's memory is released. Only a failure to start the workers affects later calls: it is final. A
   * proof holds 32 bytes for each virtual column of each table, so a program of 2^26 virtual columns or more gets this
   * status at once, with the message "cannot grow buffer beyond 2 gigabytes". */
  ZORVEK_STATUS_PANIC = 7,
  /* The bundle is malformed, has another version, or holds a value that cannot be decoded. A well-formed bundle gets
   * it too, with the message "Protocol error (wire): invalid FlatBuffer", when its structure goes past a limit: more
   * than 1,000,000 tables (each AST node, source, fixed column and so on is one, counted for every reference to it),
   * tables nested more than 64 deep, or more bytes examined than 16 times its length (at least 1 MiB, at most 2 GiB).
   * docs/hosts.md lists these and the other limits of a bundle. */
  ZORVEK_STATUS_INVALID_BUNDLE = 8,
  /* The program breaks a rule, the witness does not have the program's shape, or the configuration is refused. A
   * witness column may be narrower than its column_layout says, but not wider; a table with an expander takes each
   * column in the type that its entries read. */
  ZORVEK_STATUS_PROVER_ERROR = 9,
  /* The operating system gave no random bytes. */
  ZORVEK_STATUS_OS_RNG_UNAVAILABLE = 11
};

/* The types of a column. A cell is a little-endian word whose bit i is the coefficient of x^i in the polynomial basis
 * of the column's own field. (Constants in a bundle are written differently, in tower coordinates.) */
enum {
  ZORVEK_COLUMN_BIT = 0, /*  1 byte, 0 or 1; only the low bit counts */
  ZORVEK_COLUMN_B8 = 1,  /*  1 byte,  modulo x^8 + x^4 + x^3 + x + 1 */
  ZORVEK_COLUMN_B16 = 2, /*  2 bytes, modulo x^16 + x^5 + x^3 + x + 1 */
  ZORVEK_COLUMN_B32 = 3, /*  4 bytes, modulo x^32 + x^7 + x^3 + x^2 + 1 */
  ZORVEK_COLUMN_B64 = 4, /*  8 bytes, modulo x^64 + x^4 + x^3 + x + 1 */
  ZORVEK_COLUMN_B128 = 5 /* 16 bytes, modulo x^128 + x^7 + x^2 + x + 1 */
};

/* Sizes and inclusive limits of the arguments of zorvek_prove. */
enum {
  ZORVEK_SEED_BYTES = 32,
  ZORVEK_MAX_BUNDLE_BYTES = 268435456, /* 256 MiB; a bundle that fits may still pass a limit of status 8 */
  ZORVEK_MAX_MAIN_WITNESS_COLUMNS = 65536,
  ZORVEK_MAX_CHIPLET_WITNESSES = 1024,
  ZORVEK_MAX_TRANSCRIPT_LABEL_BYTES = 256,
  ZORVEK_MAX_TRANSCRIPT_LABELS = 1024 /* distinct labels in the life of a process */
};

/* One physical column of a table's witness. */
typedef struct WitnessColumn {
  uint8_t col_type; /* a ZORVEK_COLUMN_* */
  size_t num_rows;  /* the number of cells, which must be the table's height */
  const void* data; /* the cells, contiguous, aligned to the width of one; never NULL */
} WitnessColumn;

/* The witness of one chiplet table. */
typedef struct ChipletWitness {
  const WitnessColumn* columns; /* may be NULL when columns_len is 0 */
  size_t columns_len;
  size_t num_rows; /* the table's height, a power of two */
} ChipletWitness;

/* Why a call failed. Made by the library, read-only for the host, released by zorvek_free_error. */
typedef struct FfiError {
  uint32_t code;       /* the status that the call returned, never 0 */
  char* message;       /* NUL-terminated text */
  size_t message_size; /* its length plus one */
} FfiError;

/*
 * Proves a statement and returns a ZORVEK_STATUS_*.
 *
 *   bundle_bytes       The program bundle, at any address.
 *   main_witness       The physical columns of the main table, in order. Its height is the bundle's num_rows.
 *   chiplet_witnesses  One record for each of the bundle's chiplet_defs, in order.
 *   transcript_label   Any bytes. They open the Fiat-Shamir transcript, so the verifier must use the same. A process
 *                      may use ZORVEK_MAX_TRANSCRIPT_LABELS distinct labels: name a purpose with it, not a call.
 *   seed               ZORVEK_SEED_BYTES secret bytes for the masks of zero knowledge; never NULL. They are hashed with
 *                      fresh bytes of the operating system, so one seed gives different zero-knowledge proofs. A proof
 *                      without zero knowledge does not depend on the seed.
 *   cancel             A flag from zorvek_cancel_new, or NULL.
 *   out_proof,         Written on success only. The host owns the proof and releases it with zorvek_free_proof. Either
 *   out_proof_len      may be NULL; with out_proof NULL the proof is released inside the call.
 *   out_error          May be NULL. Set to NULL on entry; on failure it receives a record that the host owns and
 *                      releases with zorvek_free_error.
 *
 * Every input is borrowed until the call returns and must not change before then. A pointer whose length is 0 is never
 * read and may be NULL.
 *
 * The first fault found decides the status, in this order: re-entry (5); the length, then the pointer, of the bundle,
 * the main witness, the chiplet witnesses and the label, then the seed pointer (1); the random source (11); the bundle
 * (8); the number of distinct labels (1); the main columns, then each chiplet's, every column by its data pointer (1),
 * row count (3), type (4) and alignment (2); then the rules of the program and the proving itself (9, or 6).
 *
 * Nothing limits the time or the memory that a valid bundle asks for, and a small one can ask for much. A refused
 * allocation is status 7, but a system that overcommits memory may end the process instead.
 *
 * Any thread may call. Calls run one at a time, each on all of the library's workers while its caller waits; even a
 * call with bad arguments waits for its turn.
 */
ZORVEK_API uint32_t zorvek_prove(const uint8_t* bundle_bytes, size_t bundle_bytes_len,
                                 const WitnessColumn* main_witness, size_t main_witness_len,
                                 const ChipletWitness* chiplet_witnesses, size_t chiplet_witnesses_len,
                                 const uint8_t* transcript_label, size_t transcript_label_len, const uint8_t* seed,
                                 const uint8_t* cancel, uint8_t** out_proof, size_t* out_proof_len,
                                 FfiError** out_error);

/* Releases a proof, given as zorvek_prove returned it. Does nothing when the pointer is NULL or the length is 0. */
ZORVEK_API void zorvek_free_proof(uint8_t* proof, size_t proof_len);

/* The message of a record, valid until the record is released; NULL for NULL. */
ZORVEK_API const char* zorvek_error_message(const FfiError* error);

/* Releases a record and its message. Accepts NULL. */
ZORVEK_API void zorvek_free_error(FfiError* error);

/* A new cancellation flag, not yet requested, for the host to release with zorvek_cancel_free. NULL when memory is
 * exhausted; every function takes that as a flag that never cancels. */
ZORVEK_API uint8_t* zorvek_cancel_new(void);

/* Asks the calls that hold the flag, now or later, to stop with ZORVEK_STATUS_CANCELLED. A call that is nearly done may
 * still succeed. A request cannot be withdrawn. Safe from any thread at any time. Accepts NULL. */
ZORVEK_API void zorvek_cancel_request(uint8_t* flag);

/* Releases a flag that no running call holds. Accepts NULL. */
ZORVEK_API void zorvek_cancel_free(uint8_t* flag);

/* The library's version and the identity of its build: static texts, safe from any thread, never released. */
ZORVEK_API const char* zorvek_version(void);
ZORVEK_API const char* zorvek_build_id(void);

/* Does nothing and reads neither argument: the library does not log. */
ZORVEK_API void zorvek_init_tracing(const uint8_t* filter, size_t filter_len);

#ifdef __cplusplus
}
#endif

#endif /* ZORVEK_H */
