# Builds the 200 x 8 item-score fixture (two clusters of four items) and the figures R gives for it.
# Run from this folder: Rscript make_fixture.R   (R 4.2, psych 2.2.9)
suppressMessages(library(psych))
set.seed(20261215)
n <- 200
f1 <- rnorm(n); f2 <- 0.3 * f1 + sqrt(1 - 0.09) * rnorm(n)
item <- function(f, w) pmin(10, pmax(0, round(5 + 2 * (w * f + sqrt(1 - w^2) * rnorm(n)))))
X <- cbind(item(f1, .8), item(f1, .7), item(f1, .6), item(f1, .75),
           item(f2, .8), item(f2, .65), item(f2, .7), item(f2, .6))
write.table(X, "factor_scores.csv", sep = ",", row.names = FALSE, col.names = FALSE)

out <- file("factor_expected.tsv", "w")
put <- function(name, m) {
  m <- as.matrix(m)
  for (i in seq_len(nrow(m))) for (j in seq_len(ncol(m)))
    cat(name, i - 1, j - 1, sprintf("%.15g", m[i, j]), "\n", sep = "\t", file = out)
}
e <- eigen(cor(X))
put("eigenvalue", t(e$values))
put("eigenvector", e$vectors)
L <- unclass(principal(X, 2, rotate = "none")$loadings)
put("unrotated", L)
put("varimax", unclass(varimax(L, eps = 1e-12)$loadings))
h <- sqrt(rowSums(L^2))
L0 <- L / h
Q <- L0 * abs(L0)^4
U <- lm.fit(L0, Q)$coefficients
d <- diag(solve(t(U) %*% U))
U <- U %*% diag(sqrt(d))
pattern <- L0 %*% U
phi <- solve(t(U) %*% U)
structure <- pattern %*% phi
put("phi", phi)
put("pattern", pattern * h)
put("structure", structure * h)
close(out)
