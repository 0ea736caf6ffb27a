# Independent reference values for the computed reference-table cells, from R's own distribution
# functions. Run by hand from the repository root:
#   Rscript tools/tables/r_reference.R
# It reads the row and column keys of tools/tables/out/*.csv and writes
# tests/tables/data/r_reference.tsv: one line per cell with R's value (15 significant digits) and the
# unit of the cell's last printed decimal. Written: every cell of the tables R can compute (the
# studentized range is left out: qtukey fails at df 1), the published cells R can check (signed-rank
# T, rank correlation), and the fixed cells (the test lists those as exceptions); not written: blank
# cells and the published tables R has no function for (Fmax). Takes about two minutes, most of it
# the exact rank-correlation counts for n 10-17.

out_dir <- "tools/tables/out"
target <- "tests/tables/data/r_reference.tsv"

read_table <- function(name) {
  path <- file.path(out_dir, paste0(name, ".csv"))
  d <- read.csv(path, colClasses = "character", check.names = FALSE)
  list(keys = d[[1]], cols = names(d)[-1], cells = d[, -1, drop = FALSE])
}
num_key <- function(k) ifelse(k %in% c("-1", "inf"), Inf, as.numeric(k))

rows <- list()
emit <- function(table, i, j, row_key, col_key, value, unit) {
  rows[[length(rows) + 1]] <<- data.frame(table = table, row = i - 1, col = j - 1, row_key = row_key,
                                          col_key = col_key, value = value, unit = unit)
}
# Unit of the last decimal of x shown with `sig` significant digits, whole numbers from `whole`.
sig_unit <- function(x, sig, whole) {
  if (!is.finite(x) || x == 0) return(1)
  r <- signif(x, sig)
  if (r >= whole) return(1)
  10^(floor(log10(abs(r))) - sig + 1)
}

# F upper point; R's qf takes Inf df.
fq <- function(p, df1, df2) {
  if (is.infinite(df1) && is.infinite(df2)) return(1)
  qf(p, df1, df2, lower.tail = FALSE)
}

one_tailed <- c(0.25, 0.1, 0.05, 0.025, 0.01, 0.005, 0.0025, 0.001, 0.0005)

# ---- Student t
t <- read_table("TDistValues")
for (i in seq_along(t$keys)) for (j in seq_along(t$cols)) {
  df <- num_key(t$keys[i]); p <- as.numeric(t$cols[j])
  v <- if (is.infinite(df)) qnorm(p, lower.tail = FALSE) else qt(p, df, lower.tail = FALSE)
  emit("TDistValues", i, j, t$keys[i], t$cols[j], v, if (is.infinite(df)) 1e-4 else 1e-3)
}

# ---- correlation coefficient from t
cr <- read_table("CorrValues")
for (i in seq_along(cr$keys)) for (j in seq_along(cr$cols)) {
  df <- num_key(cr$keys[i]); tv <- qt(as.numeric(cr$cols[j]), df, lower.tail = FALSE)
  emit("CorrValues", i, j, cr$keys[i], cr$cols[j], tv / sqrt(tv^2 + df), 1e-3)
}

# ---- F tables: rows the denominator df, columns the numerator df
# (the two-tailed tables print at most two decimals)
for (spec in list(list("FOneTailed05", 0.05, 3, 1000, 0), list("FOneTailed01", 0.01, 3, 1000, 0),
                  list("FTwoTailed05", 0.025, 4, 10000, 0.01), list("FTwoTailed01", 0.005, 4, 10000, 0.01))) {
  f <- read_table(spec[[1]])
  for (i in seq_along(f$keys)) for (j in seq_along(f$cols)) {
    v <- fq(spec[[2]], num_key(f$cols[j]), num_key(f$keys[i]))
    emit(spec[[1]], i, j, f$keys[i], f$cols[j], v, max(sig_unit(v, spec[[3]], spec[[4]]), spec[[5]]))
  }
}

# ---- chi-square: P is the upper-tail probability
ch <- read_table("ChiSquareValues")
for (i in seq_along(ch$keys)) for (j in seq_along(ch$cols)) {
  v <- qchisq(as.numeric(ch$cols[j]), as.numeric(ch$keys[i]), lower.tail = FALSE)
  unit <- if (signif(v, 3) >= 1) 0.01 else if (signif(v, 3) >= 0.01) sig_unit(v, 3, Inf)
          else max(sig_unit(v, 2, Inf), 1e-5)
  emit("ChiSquareValues", i, j, ch$keys[i], ch$cols[j], v, unit)
}

# ---- multiple correlation: rows df, columns the number of variables x
for (spec in list(list("MultipleCorr05", 0.05), list("MultipleCorr01", 0.01))) {
  m <- read_table(spec[[1]])
  for (i in seq_along(m$keys)) for (j in seq_along(m$cols)) {
    df <- as.numeric(m$keys[i]); x <- as.numeric(m$cols[j])
    xf <- x * qf(spec[[2]], x, df, lower.tail = FALSE)
    emit(spec[[1]], i, j, m$keys[i], m$cols[j], sqrt(xf / (xf + df)), 1e-3)
  }
}

# ---- normal curve, normal cdf, Fisher's Zr
nc <- read_table("NormalCurveRows")
for (i in seq_along(nc$keys)) {
  z <- as.numeric(nc$keys[i])
  emit("NormalCurveRows", i, 2, nc$keys[i], "Y", dnorm(z), 1e-5)
  emit("NormalCurveRows", i, 3, nc$keys[i], "P", pnorm(z) - 0.5, 1e-5)
}
cdf <- read_table("NormalCdfRows")
for (i in seq_along(cdf$keys))
  emit("NormalCdfRows", i, 2, cdf$keys[i], "Phi", pnorm(as.numeric(cdf$keys[i])), 1e-4)
zr <- read_table("ZrRows")
for (i in seq_along(zr$keys))
  emit("ZrRows", i, 2, zr$keys[i], "Zr", atanh(as.numeric(zr$keys[i])), 1e-3)

# ---- standard scores: Phi((T - 500) / 100) at the decimals the table prints
ss <- read_table("StandardScoreRows")
for (i in seq_along(ss$keys)) {
  tt <- as.numeric(ss$keys[i])
  unit <- if (tt < 629) 1e-4 else if (tt < 733) 1e-5 else if (tt < 810) 1e-6 else 1e-8
  emit("StandardScoreRows", i, 2, ss$keys[i], "Fraction", pnorm((tt - 500) / 100), unit)
}

# ---- Kendall W, F approximation with continuity correction (blank cells are blank by design)
for (spec in list(list("KendallW05", 0.05), list("KendallW01", 0.01))) {
  w <- read_table(spec[[1]])
  for (i in seq_along(w$keys)) for (j in seq_along(w$cols)) {
    if (as.numeric(w$cells[i, j]) == -1) next
    k <- as.numeric(w$keys[i]); n <- as.numeric(w$cols[j])
    nu1 <- n - 1 - 2 / k
    fv <- qf(spec[[2]], nu1, (k - 1) * nu1, lower.tail = FALSE)
    wv <- fv / (k - 1 + fv)
    emit(spec[[1]], i, j, w$keys[i], w$cols[j], 1 + wv * (k^2 * (n^3 - n) / 12 + 2), 0.1)
  }
}

# ---- sign test: largest x with P(X <= x) <= alpha / 2, X ~ B(N, 1/2); -1 when none
sg <- read_table("SignTestValues")
for (i in seq_along(sg$keys)) for (j in seq_along(sg$cols)) {
  n <- as.numeric(sg$keys[i]); a <- as.numeric(sg$cols[j]) / 2
  x <- 0:n
  ok <- x[pbinom(x, n, 0.5) <= a]
  emit("SignTestValues", i, j, sg$keys[i], sg$cols[j], if (length(ok)) max(ok) else -1, 1)
}

# ---- signed-rank T (published): largest T with P(T+ <= T) <= one-tailed alpha; -1 when none
sr <- read_table("SignedRankValues")
for (i in seq_along(sr$keys)) for (j in seq_along(sr$cols)) {
  n <- as.numeric(sr$keys[i]); a <- as.numeric(sr$cols[j])
  x <- 0:(n * (n + 1) / 2)
  ok <- x[psignrank(x, n) <= a]
  emit("SignedRankValues", i, j, sr$keys[i], sr$cols[j], if (length(ok)) max(ok) else -1, 1)
}

# ---- rank sums n1 2-3: T1 the attainable rank sum whose P(W <= T1) is nearest alpha (the smaller on a
# tie), T2 = n1 (n1 + n2 + 1) - T1; pwilcox counts U = W - n1 (n1 + 1) / 2
for (spec in list(list("RankSum025", 0.025), list("RankSum05", 0.05))) {
  rs <- read_table(spec[[1]])
  for (i in seq_along(rs$keys)) {
    n1 <- as.numeric(rs$cells[i, "N1"]); n2 <- as.numeric(rs$cells[i, "N2"])
    if (n1 < 2 || n1 > 3) next
    u <- 0:(n1 * n2 %/% 2)
    # in whole numbers (counts of arrangements times 1000), so that ties are ties
    counts <- round(pwilcox(u, n1, n2) * choose(n1 + n2, n1))
    gap <- abs(1000 * counts - round(1000 * spec[[2]]) * choose(n1 + n2, n1))
    t1 <- u[which.min(gap)] + n1 * (n1 + 1) / 2
    emit(spec[[1]], i, 3, rs$keys[i], "T1", t1, 1)
    emit(spec[[1]], i, 4, rs$keys[i], "T2", n1 * (n1 + n2 + 1) - t1, 1)
  }
}

# ---- Spearman's rank correlation: the smallest attainable r with P(rs >= r) <= alpha, 0 when none.
# n <= 17 exact (R's own exact distribution stops at n 9); above, R's Edgeworth series (AS 89).
# Exact lower-tail counts of S = sum of squared rank differences, S <= cap, by assigning ranks
# position by position over subsets of the used values.
exact_s_cdf <- function(n) {
  cap <- (n^3 - n) / 6
  popcount <- function(m) { c <- 0L; while (m > 0) { c <- c + (m %% 2L); m <- m %/% 2L }; c }
  masks <- 0:(2^n - 1)
  pc <- vapply(masks, popcount, 0L)
  idx <- integer(2^n)
  for (k in 0:n) { m <- masks[pc == k]; idx[m + 1] <- seq_along(m) }
  cur <- matrix(0, 1, cap + 1); cur[1, 1] <- 1
  for (k in 0:(n - 1)) {
    src <- masks[pc == k]
    nxt <- matrix(0, sum(pc == k + 1), cap + 1)
    pos <- k + 1
    for (v in 1:n) {
      bit <- 2^(v - 1)
      free <- bitwAnd(src, bit) == 0
      if (!any(free)) next
      s <- (pos - v)^2
      if (s > cap) next
      rows_src <- idx[src[free] + 1]; rows_dst <- idx[src[free] + bit + 1]
      cols <- 1:(cap + 1 - s)
      nxt[rows_dst, cols + s] <- nxt[rows_dst, cols + s] + cur[rows_src, cols, drop = FALSE]
    }
    cur <- nxt
  }
  cumsum(cur[1, ]) / factorial(n)   # P(S <= s), s = 0..cap
}
p_rho_upper <- function(s, n) .Call(stats:::C_pRho, round(s) + 2, n, TRUE)   # P(S <= s)
exact_cdf <- list()
rank_corr_critical <- function(n, a) {
  s <- seq(0, (n^3 - n) / 6, by = 2)   # r >= 0
  if (n <= 17) {
    key <- as.character(n)
    if (is.null(exact_cdf[[key]])) exact_cdf[[key]] <<- exact_s_cdf(n)
    p <- exact_cdf[[key]][s + 1]
  } else {
    p <- vapply(s, p_rho_upper, 0, n = n)
  }
  ok <- s[p <= a + 1e-12]
  if (!length(ok)) return(0)
  1 - 6 * max(ok) / (n^3 - n)
}
rc <- read_table("RankCorrValues")
for (i in seq_along(rc$keys)) for (j in seq_along(rc$cols)) {
  n <- as.numeric(rc$keys[i])
  emit("RankCorrValues", i, j, rc$keys[i], rc$cols[j],
       rank_corr_critical(n, as.numeric(rc$cols[j])), 1e-3)
}
sp <- read_table("SpearmanRows")
for (i in seq_along(sp$keys)) {
  n <- as.numeric(sp$keys[i])
  v <- if (n <= 12) rank_corr_critical(n, 0.05) else qnorm(0.95) / sqrt(n - 1)
  if (n <= 28 && (n <= 10 || n == 12 || n >= 14))
    emit("SpearmanRows", i, 1, sp$keys[i], "A05", v, 1e-3)
}

all <- do.call(rbind, rows)
all$value <- trimws(formatC(all$value, digits = 15, format = "g"))
all$unit <- trimws(formatC(all$unit, digits = 15, format = "g"))
dir.create(dirname(target), showWarnings = FALSE, recursive = TRUE)
write.table(all, target, sep = "\t", quote = FALSE, row.names = FALSE)
cat(nrow(all), "cells written to", target, "\n")
