<?php
// Router of PHP's built-in server: php -S 127.0.0.1:<port> merox-router.php
// Every request comes here; nothing under the application folder is served as a file.
declare(strict_types=1);

require __DIR__ . '/ic/ortak.php';

function h(string $s): string
{
    return htmlspecialchars($s, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

// Company name of the installation; null when not installed or unreadable.
function firmaAdi(): ?string
{
    if (!kuruluMu()) {
        return null;
    }
    $yol = vtYolu();
    if ($yol === null || !is_file($yol)) {
        return null;
    }
    try {
        $ad = vtAc($yol)->query('SELECT ad FROM firma ORDER BY id LIMIT 1')->fetchColumn();
        return is_string($ad) ? $ad : null;
    } catch (Throwable $e) {
        error_log('firma okunamadı: ' . $e->getMessage());
        return null;
    }
}

function durumJson(): void
{
    header('Content-Type: application/json; charset=utf-8');
    header('Cache-Control: no-store');
    echo json_encode([
        'urun' => ortamDegeri('MEROX_URUN') ?? '',
        'surum' => ortamDegeri('MEROX_MASAUSTU_SURUM') ?? '',
        'kurulu' => kuruluMu(),
    ], JSON_UNESCAPED_UNICODE | JSON_UNESCAPED_SLASHES);
}

function anaSayfa(): void
{
    $urun = ortamDegeri('MEROX_URUN') ?? '';
    $surum = ortamDegeri('MEROX_MASAUSTU_SURUM') ?? '';
    $firma = firmaAdi();
    header('Content-Type: text/html; charset=utf-8');
    header('Cache-Control: no-store');
    ?><!doctype html>
<html lang="tr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title><?= h($firma ?? 'MEROX') ?></title>
<style>
  body { font-family: system-ui, "Segoe UI", sans-serif; margin: 0; background: #f5f5f7; color: #1d1d1f; }
  header { background: #e21e26; color: #fff; padding: 16px 24px; font-size: 20px; font-weight: 600; }
  main { padding: 24px; max-width: 720px; }
  dl { display: grid; grid-template-columns: max-content 1fr; gap: 8px 16px; }
  dt { color: #6e6e73; }
  dd { margin: 0; }
  .uyari { background: #fff3cd; border: 1px solid #ffe08a; padding: 12px 16px; border-radius: 8px; }
</style>
</head>
<body>
<header><?= h($firma ?? 'MEROX') ?></header>
<main>
<?php if ($firma === null): ?>
  <p class="uyari" id="kurulum">Kurulum yapılmamış. Firma kurulumunu masaüstü programının kurulum ekranından yapın.</p>
<?php else: ?>
  <h1 id="firma"><?= h($firma) ?></h1>
  <p>Hoş geldiniz.</p>
<?php endif; ?>
  <dl>
    <dt>Ürün</dt><dd id="urun"><?= h($urun !== '' ? $urun : '—') ?></dd>
    <dt>Masaüstü sürümü</dt><dd id="surum"><?= h($surum !== '' ? $surum : '—') ?></dd>
    <dt>Masaüstü içinde</dt><dd id="masaustu">denetleniyor…</dd>
  </dl>
</main>
<script>
  // The host marks the root element of every page it shows; a plain browser does not.
  (function () {
    var hedef = document.getElementById("masaustu");
    function goster() {
      var isaretli = document.documentElement.classList.contains("kavlen-masaustu");
      hedef.textContent = isaretli ? "evet" : "hayır";
      hedef.setAttribute("data-masaustu", isaretli ? "1" : "0");
      return isaretli;
    }
    if (!goster() && window.MutationObserver) {
      var g = new MutationObserver(function () { if (goster()) g.disconnect(); });
      g.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    }
  })();
</script>
</body>
</html>
<?php
}

$yol = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
$yontem = $_SERVER['REQUEST_METHOD'] ?? 'GET';
if (!in_array($yontem, ['GET', 'HEAD'], true)) {
    http_response_code(405);
    header('Allow: GET, HEAD');
    return true;
}
switch ($yol) {
    case '/':
        anaSayfa();
        break;
    case '/durum':
        durumJson();
        break;
    case '/favicon.ico':
        http_response_code(204);
        break;
    default:
        http_response_code(404);
        header('Content-Type: text/plain; charset=utf-8');
        echo "Sayfa bulunamadı.\n";
}
return true;
