/*
 * Gives the abstract secret store's virtual destructor its out-of-line definition.
 */
#include "services/pairing/secret_store.h"

namespace tavik {

SecretStore::~SecretStore() = default;

}  // namespace tavik
