// The precompiled header's own unit: the headers are the whole of it.
