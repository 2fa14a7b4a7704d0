// End-to-end tests of the one-shot commands: batch.
