// End-to-end tests of the one-shot commands: foreign_files.
