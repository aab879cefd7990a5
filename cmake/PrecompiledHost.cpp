// Nothing of its own: the target that builds a precompiled header needs one source.
