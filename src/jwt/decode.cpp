namespace corvane::jwt {}
