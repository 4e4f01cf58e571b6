# The Windows packages: an NSIS installer and a portable zip, both with the DLLs the panel needs.
