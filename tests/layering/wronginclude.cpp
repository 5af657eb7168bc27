// Compiled against one library with a header from a library it does not link: the
// compiler must not find that header.
#include WRONG_HEADER
