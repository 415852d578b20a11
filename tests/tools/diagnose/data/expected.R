# Expected diagnostics of the fixture traces, computed with the posterior R package.
# Run from this folder:  Rscript expected.R
# (Debian: r-base-core r-cran-posterior; made with posterior 1.4.0.) Writes expected_*.tsv.
suppressMessages(library(posterior))

read_trace <- function(path) {
  t <- as.matrix(read.table(path))
  n <- ncol(t) - 8
  v <- cbind(t[, 2], t[, 3], t[, 5:8], t[, 9:(8 + n)], sapply(1:9, function(m) as.numeric(t[, 4] == m)))
  colnames(v) <- c("loglik", "w", "b_const", "b_G1", "b_G2", "b_G1xG2", paste0("x_", 1:n), paste0("model_", 1:9))
  v
}

expected <- function(paths, out, keep = NULL) {
  chains <- lapply(paths, read_trace)
  len <- min(sapply(chains, nrow))
  if (!is.null(keep)) len <- min(len, keep)
  arr <- array(NA_real_, dim = c(len, length(chains), ncol(chains[[1]])),
               dimnames = list(NULL, NULL, colnames(chains[[1]])))
  for (c in seq_along(chains)) arr[, c, ] <- chains[[c]][1:len, ]
  d <- as_draws_array(arr)
  s <- summarise_draws(d, mean, median, sd, mad, ~quantile(.x, probs = c(0.05, 0.95)),
                       rhat, ess_bulk, ess_tail, mcse_mean)
  s <- as.data.frame(s)
  names(s) <- c("variable", "mean", "median", "sd", "mad", "q5", "q95", "rhat", "ess_bulk", "ess_tail", "mcse_mean")
  for (i in 2:ncol(s)) s[[i]] <- sprintf("%.15g", as.numeric(s[[i]]))
  write.table(s, out, sep = "\t", quote = FALSE, row.names = FALSE)
}

four <- paste0("chain", 1:4, "UP.out")
expected(four, "expected_four.tsv")
expected("chain1UP.out", "expected_single.tsv")
expected("driftUP.out", "expected_drift.tsv")
# unequal lengths: chain 2 is given only its first 101 rows; both are cut to 101
expected(c("chain1UP.out", "chain2UP.out"), "expected_unequal.tsv", keep = 101)
